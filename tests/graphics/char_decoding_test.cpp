// vex_get_char_index in the three encodings, including strings that end inside a multi-byte
// sequence. Each string lives in a heap block of exactly its length plus the terminating 0,
// so the sanitizer build reports any byte read past the terminator.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harrow/testing/gl_fixture.h"
#include "vgl/font.h"

namespace harrow::testing {
namespace {

struct DecodeCase {
  std::uint8_t encoding;
  std::string bytes;  // without the terminating 0
  std::uint16_t code;
  std::uint16_t consumed;
};

std::string describe(const DecodeCase& c) {
  std::string text = "encoding " + std::to_string(c.encoding) + ", bytes";
  for (unsigned char b : c.bytes)
    text += " " + std::to_string(b);
  return text;
}

const std::vector<DecodeCase> kCases = {
    // UTF-8
    {VGL_ENCODING_UTF8, "\xC3\xA9", 0xE9, 2},
    {VGL_ENCODING_UTF8, "\xE2\x82\xAC", 0x20AC, 3},
    {VGL_ENCODING_UTF8, "\xF0\x9F\x98\x80", 0, 4},
    {VGL_ENCODING_UTF8, "A", 'A', 1},
    {VGL_ENCODING_UTF8, "\x80", 0x80, 1},
    {VGL_ENCODING_UTF8,
     "\xC3"
     "A",
     0xC1, 2},  // continuation bytes are not checked
    // ... cut off by the terminator: code 0, the bytes before the 0
    {VGL_ENCODING_UTF8, "\xC3", 0, 1},
    {VGL_ENCODING_UTF8, "\xE2", 0, 1},
    {VGL_ENCODING_UTF8, "\xE2\x82", 0, 2},
    {VGL_ENCODING_UTF8, "\xF0", 0, 1},
    {VGL_ENCODING_UTF8, "\xF0\x9F", 0, 2},
    {VGL_ENCODING_UTF8, "\xF0\x9F\x98", 0, 3},
    // double byte
    {VGL_ENCODING_DOUBLE_BYTE, "\x82\xA0", 0x82A0, 2},
    {VGL_ENCODING_DOUBLE_BYTE, "\x7F\xA0", 0x7F, 1},
    {VGL_ENCODING_DOUBLE_BYTE, "\x82", 0, 1},
    // escaped
    {VGL_ENCODING_ESCAPED, "\\u00e9", 0xE9, 6},
    {VGL_ENCODING_ESCAPED, "\\uABcd", 0xABCD, 6},
    {VGL_ENCODING_ESCAPED, "\\u00g9", '\\', 1},
    {VGL_ENCODING_ESCAPED, "\\x", '\\', 1},
    {VGL_ENCODING_ESCAPED, "u0041", 'u', 1},
    {VGL_ENCODING_ESCAPED, "\xE9", 0xE9, 1},
    {VGL_ENCODING_ESCAPED, "\\", '\\', 1},
    {VGL_ENCODING_ESCAPED, "\\u", '\\', 1},
    {VGL_ENCODING_ESCAPED, "\\u0", '\\', 1},
    {VGL_ENCODING_ESCAPED, "\\u00e", '\\', 1},
    {7, "\\u0041", 'A', 6},  // any other value reads escapes
};

using CharDecodingTest = VglTest;

TEST_F(CharDecodingTest, DecodesOneCharacterAndNeverReadsPastTheTerminator) {
  for (const DecodeCase& c : kCases) {
    SCOPED_TRACE(describe(c));
    state().text.encoding = c.encoding;
    auto exact = std::make_unique<char[]>(c.bytes.size() + 1);
    std::memcpy(exact.get(), c.bytes.c_str(), c.bytes.size() + 1);
    std::uint16_t code = 0xDEAD;
    EXPECT_EQ(vex_get_char_index(&code, exact.get()), c.consumed);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(vex_get_char_index(nullptr, exact.get()), c.consumed);
  }
}

TEST_F(CharDecodingTest, ARejectedEscapeIsReadAsPlainCharacters) {
  const char text[] = "\\u00g9";
  std::vector<std::uint16_t> codes;
  for (const char* p = text; *p != 0;) {
    std::uint16_t code = 0;
    p += vex_get_char_index(&code, p);
    codes.push_back(code);
  }
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{'\\', 'u', '0', '0', 'g', '9'}));
}

}  // namespace
}  // namespace harrow::testing
