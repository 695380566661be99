#ifndef HARROW_MODELS_TEXT_SCAN_H
#define HARROW_MODELS_TEXT_SCAN_H

// Small scanning helpers shared by the value parsers (internal).

#include "value_types.h"

namespace harrow::models {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

inline const char* skip_blanks(const char* p) {
  while (is_blank(*p))
    ++p;
  return p;
}

constexpr bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// Value of a hexadecimal digit, -1 for any other character.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Parsers may be given a null end pointer.
inline void set_end(const char** end, const char* at) {
  if (end)
    *end = at;
}

inline void emit_text(EmitFunction emit, const char* text, void* user) {
  if (emit)
    emit(text, user);
}

}  // namespace harrow::models

#endif
