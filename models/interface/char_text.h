#ifndef HARROW_MODELS_CHAR_TEXT_H
#define HARROW_MODELS_CHAR_TEXT_H

// Printed form of one character byte, shared by rtk_char and character arrays (internal).

#include <array>
#include <cstdint>
#include <cstdio>

namespace harrow::models {

// Longest form: backslash, x, two hex digits, terminator.
using CharText = std::array<char, 5>;

// NUL, tab, line feed and carriage return as \0 \t \n \r; other control bytes and bytes from
// 0x7F upwards as \xhh; anything else as itself. In a character array (quoted text) the
// backslash and the double quote are escaped too.
inline CharText printed_char(uint8_t byte, bool in_quoted_text) {
  CharText text{};
  switch (byte) {
    case '\0':
      text = {'\\', '0'};
      return text;
    case '\t':
      text = {'\\', 't'};
      return text;
    case '\n':
      text = {'\\', 'n'};
      return text;
    case '\r':
      text = {'\\', 'r'};
      return text;
    default:
      break;
  }
  if (in_quoted_text && (byte == '\\' || byte == '"')) {
    text = {'\\', static_cast<char>(byte)};
  } else if (byte < 0x20 || byte >= 0x7F) {
    std::snprintf(text.data(), text.size(), "\\x%.2x", static_cast<unsigned>(byte));
  } else {
    text = {static_cast<char>(byte)};
  }
  return text;
}

}  // namespace harrow::models

#endif
