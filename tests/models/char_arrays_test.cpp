/*
 * Checks the conversion of fixed-length byte arrays to quoted, escaped text and back, and the
 * reader of backslash-x escapes. char_array_text collects the pieces CharArrayToString emits
 * through collect_piece and joins them. The parsing test starts each buffer as all '.' so bytes
 * left untouched stay visible. The round trip prints all 256 byte values and reads them back
 * unchanged.
 */
#include "converters.h"
#include "value_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The element count is the byte length divided by the stride, so "aXbYcZ" with stride 2 gives
// three elements whose first bytes print as "abc". The call must report 1.
std::string char_array_text(const std::string& bytes, int32_t stride = 1, int32_t trim = 0,
                            int32_t trim_value = 0) {
  Pieces pieces;
  const int32_t count = static_cast<int32_t>(bytes.size()) / stride;
  EXPECT_EQ(CharArrayToString(bytes.data(), nullptr, count, stride, collect_piece, &pieces, trim, trim_value),
            1);
  return pieces.joined();
}

TEST(CharArrayToString, QuotesEscapesAndTrims) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    int32_t trim;
    int32_t trim_value;
    const char* text;
  };
  // With trim set, trailing bytes equal to trim_value are dropped; with trim 0 they print as
  // escapes. In the last case -23 plus 256 is 233, the byte 0xe9, so both bytes are trimmed.
  const Case cases[] = {
      {"ab\0\0"s, 1, 0, R"("ab")"},
      {"ab\0\0"s, 0, 0, R"("ab\0\0")"},
      {"ab  "s, 1, ' ', R"("ab")"},
      {"\0\0"s, 1, 0, R"("")"},
      {"\t\n\r\\\"\x01\x7f\xe9'"s, 0, 0, R"("\t\n\r\\\"\x01\x7f\xe9'")"},
      {"\xe9\xe9"s, 1, -23, R"("")"},  // the trim value compares as a byte
  };
  for (const Case& c : cases)
    EXPECT_EQ(char_array_text(c.bytes, 1, c.trim, c.trim_value), c.text);
  EXPECT_EQ(char_array_text("aXbYcZ", 2), R"("abc")");
}

TEST(StringToCharArray, ReadsQuotedTextWithEscapesAndPadding) {
  using namespace std::string_literals;
  struct Case {
    const char* text;
    int32_t count;
    int32_t pad;
    int32_t ok;
    std::string bytes;  // the array after the parse, starting as all '.'
  };
  // With pad 1 a short text fills the rest of the array with '*'; with pad 0 it fails after
  // copying what it had. Text longer than the array fails after filling the array. Text after the
  // closing quote, a missing quote or no quotes at all fail with nothing written, and leading
  // blanks are skipped.
  const Case cases[] = {
      {R"("ab")", 4, 1, 1, "ab**"},
      {R"("ab")", 4, 0, 0, "ab.."},
      {R"("abcd")", 4, 0, 1, "abcd"},
      {R"("abcde")", 4, 1, 0, "abcd"},
      {R"(  "ab")", 2, 0, 1, "ab"},
      {R"("ab" )", 2, 0, 0, ".."},
      {R"(")", 1, 1, 0, "."},
      {R"(ab)", 2, 1, 0, ".."},
      {R"("")", 2, 1, 1, "**"},
      {R"("\\\"\0\t\n\r\5\x41\x4a")", 9, 0, 1, "\\\"\0\t\n\r\x05\x41\x4a"s},
      {R"("\q\x4\xZZ")", 9, 0, 1, R"(\q\x4\xZZ)"},  // no escape: the backslash stands for itself
      {R"("ab\")", 3, 0, 1, "ab\\"},                // a lone backslash before the closing quote
      {R"("\x4")", 3, 0, 1, "\\x4"},
  };
  for (const Case& c : cases) {
    std::string bytes(c.count, '.');
    const char* end = nullptr;
    EXPECT_EQ(StringToCharArray(c.text, bytes.data(), nullptr, c.count, 1, &end, c.pad, '*'), c.ok) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
    if (c.ok) {
      EXPECT_EQ(*end, '\0') << c.text;
    }
    // A null destination only checks the text and must give the same result.
    EXPECT_EQ(StringToCharArray(c.text, nullptr, nullptr, c.count, 1, nullptr, c.pad, '*'), c.ok);
  }
}

TEST(CharArrays, EveryByteReadsBackAsPrinted) {
  std::string bytes;
  for (int b = 0; b < 256; ++b)
    bytes += static_cast<char>(b);
  const std::string text = char_array_text(bytes);
  std::string parsed(256, '.');
  ASSERT_EQ(StringToCharArray(text.c_str(), parsed.data(), nullptr, 256, 1, nullptr, 0, 0), 1);
  EXPECT_EQ(parsed, bytes);
}

TEST(HexaToChar, ReadsBackslashXAndTwoDigits) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Exactly two hex digits of either case are read after the backslash and x, and any text after
  // them is ignored. Too few digits, a non-hex digit, a missing backslash or x, and empty text all
  // give -1.
  const Case cases[] = {
      {"\\x41", 0x41}, {"\\xfF", 0xff}, {"\\x00z", 0}, {"\\x4", -1}, {"\\x", -1},
      {"\\x4g", -1},   {"x41", -1},     {"\\y41", -1}, {"", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HexaToChar(c.text), c.value) << c.text;
  EXPECT_EQ(HexaToChar(nullptr), -1);
}

}  // namespace
