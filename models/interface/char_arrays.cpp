// Character arrays as quoted text with escapes.

#include "char_text.h"
#include "converters.h"
#include "text_scan.h"

#include <cstring>

using namespace harrow::models;

namespace {

// One element of a quoted character array starting at p (p < stop, stop is the closing
// quote). Stores the byte and returns the position after the element.
const char* read_quoted_element(const char* p, const char* stop, uint8_t* byte) {
  if (*p != '\\' || p + 1 == stop) {
    *byte = static_cast<uint8_t>(*p);
    return p + 1;
  }
  const char next = p[1];
  switch (next) {
    case '\\':
      *byte = '\\';
      return p + 2;
    case '"':
      *byte = '"';
      return p + 2;
    case '0':
      *byte = '\0';
      return p + 2;
    case 't':
      *byte = '\t';
      return p + 2;
    case 'n':
      *byte = '\n';
      return p + 2;
    case 'r':
      *byte = '\r';
      return p + 2;
    default:
      break;
  }
  if (next >= '1' && next <= '9') {
    *byte = static_cast<uint8_t>(next - '0');
    return p + 2;
  }
  if (stop - p >= 4) {  // both hex digits lie before the closing quote
    const int32_t hex = HexaToChar(p);
    if (hex >= 0) {
      *byte = static_cast<uint8_t>(hex);
      return p + 4;
    }
  }
  *byte = '\\';  // a backslash that starts no escape stands for itself
  return p + 1;
}

}  // namespace

extern "C" {

int32_t HexaToChar(const char* text) {
  if (!text || text[0] != '\\' || text[1] != 'x')
    return -1;
  const int high = hex_digit_value(text[2]);
  if (high < 0)
    return -1;
  const int low = hex_digit_value(text[3]);
  if (low < 0)
    return -1;
  return high * 16 + low;
}

int32_t CharArrayToString(const void* array, ToTextFunction, int32_t count, int32_t stride, EmitFunction emit,
                          void* user, int32_t trim, int32_t trim_value) {
  if (!array || !emit || count < 0 || stride < 1)
    return 0;
  const auto* bytes = static_cast<const uint8_t*>(array);
  auto at = [&](int32_t i) { return bytes[int64_t{i} * stride]; };
  int32_t shown = count;
  if (trim) {
    while (shown > 0 && at(shown - 1) == static_cast<uint8_t>(trim_value))
      --shown;
  }
  emit("\"", user);
  for (int32_t i = 0; i < shown; ++i)
    emit(printed_char(at(i), true).data(), user);
  emit("\"", user);
  return 1;
}

int32_t StringToCharArray(const char* text, void* array, const TypeUtils*, int32_t count, int32_t,
                          const char** end, int32_t pad, int32_t pad_value) {
  if (!text || count < 0)
    return 0;
  const char* start = skip_blanks(text);
  const size_t length = std::strlen(start);
  if (length < 2 || start[0] != '"' || start[length - 1] != '"')
    return 0;
  const char* stop = start + length - 1;
  auto* out = static_cast<uint8_t*>(array);  // null: check only
  int32_t stored = 0;
  for (const char* p = start + 1; p < stop;) {
    uint8_t byte = 0;
    p = read_quoted_element(p, stop, &byte);
    if (stored == count)
      return 0;
    if (out)
      out[stored] = byte;
    ++stored;
  }
  if (stored < count) {
    if (!pad)
      return 0;
    if (out)
      std::memset(out + stored, static_cast<uint8_t>(pad_value), count - stored);
  }
  set_end(end, start + length);
  return 1;
}

}  // extern "C"
