// vex_get_char_index: one character code from a byte string, in the context's encoding.
//
// Multi-byte sequences are not validated (continuation bytes are taken as they come), but a
// sequence is never read past the string's terminating 0: a sequence cut off by the 0 gives
// code 0 and ends before the 0, so the caller sees the terminator next.

#include <array>
#include <optional>

#include "state/statemachine.h"
#include "vgl/font.h"

namespace {

constexpr std::uint8_t kBackslash = '\\';
constexpr std::size_t kEscapeLength = 6;  // backslash, u, four hexadecimal digits

struct decoded_code {
  std::uint16_t code;
  std::uint16_t consumed;
};

// The first `length` bytes of a sequence, or the number of bytes before a 0 that cuts it off.
struct utf8_sequence {
  std::array<std::uint8_t, 4> bytes{};
  std::uint16_t available = 0;  // bytes before the first 0, at most `length`
};

utf8_sequence read_sequence(const std::uint8_t* s, std::uint16_t length) {
  utf8_sequence sequence;
  while (sequence.available < length && s[sequence.available] != 0) {
    sequence.bytes[sequence.available] = s[sequence.available];
    ++sequence.available;
  }
  return sequence;
}

decoded_code decode_utf8(const std::uint8_t* s) {
  const std::uint8_t b0 = s[0];
  std::uint16_t length = 1;
  if ((b0 & 0xF0) == 0xF0) {
    length = 4;
  } else if ((b0 & 0xE0) == 0xE0) {
    length = 3;
  } else if ((b0 & 0xC0) == 0xC0) {
    length = 2;
  } else {
    return {b0, 1};
  }
  const utf8_sequence q = read_sequence(s, length);
  if (q.available < length) {
    return {0, q.available};
  }
  const auto [c0, c1, c2, c3] = q.bytes;
  switch (length) {
    case 4:
      return {0, 4};  // beyond 16 bits: the missing glyph
    case 3:
      return {static_cast<std::uint16_t>((((c0 << 6) | (c1 & 0x7F)) << 6) | (c2 & 0x7F)), 3};
    default:
      return {static_cast<std::uint16_t>(((c0 & 0x3F) << 6) | (c1 & 0x7F)), 2};
  }
}

decoded_code decode_double_byte(const std::uint8_t* s) {
  const std::uint8_t b0 = s[0];
  if (b0 < 0x80) {
    return {b0, 1};
  }
  if (s[1] == 0) {
    return {0, 1};
  }
  return {static_cast<std::uint16_t>(b0 * 256 + s[1]), 2};
}

std::optional<std::uint8_t> hex_digit(std::uint8_t c) {
  if (c >= '0' && c <= '9') {
    return static_cast<std::uint8_t>(c - '0');
  }
  if (c >= 'A' && c <= 'F') {
    return static_cast<std::uint8_t>(c - 'A' + 10);
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<std::uint8_t>(c - 'a' + 10);
  }
  return std::nullopt;
}

// "\uXXXX" gives the code XXXX; a backslash that does not start one stands for itself. Digits
// are read one by one, so the terminating 0 (not a digit) ends the attempt.
decoded_code decode_escaped(const std::uint8_t* s) {
  if (s[0] != kBackslash || s[1] != 'u') {
    return {s[0], 1};
  }
  std::uint16_t code = 0;
  for (std::size_t i = 2; i < kEscapeLength; ++i) {
    const std::optional<std::uint8_t> digit = hex_digit(s[i]);
    if (!digit) {
      return {kBackslash, 1};
    }
    code = static_cast<std::uint16_t>(code << 4 | *digit);
  }
  return {code, kEscapeLength};
}

decoded_code decode(const std::uint8_t* s, std::uint8_t encoding) {
  switch (encoding) {
    case VGL_ENCODING_UTF8:
      return decode_utf8(s);
    case VGL_ENCODING_DOUBLE_BYTE:
      return decode_double_byte(s);
    default:
      return decode_escaped(s);
  }
}

}  // namespace

extern "C" std::uint16_t vex_get_char_index(std::uint16_t* code, const char* bytes) {
  if (bytes == nullptr) {
    if (code != nullptr) {
      *code = 0;
    }
    return 1;
  }
  const std::uint8_t encoding = vgl_has_context() ? vgl_state().text.encoding : VGL_ENCODING_ESCAPED;
  const decoded_code d = decode(reinterpret_cast<const std::uint8_t*>(bytes), encoding);
  if (code != nullptr) {
    *code = d.code;
  }
  return d.consumed;
}
