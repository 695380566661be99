// Text, comparison and signature routines of the predefined types, shared by every family.

#include "char_text.h"
#include "converters.h"
#include "text_scan.h"
#include "type_utils.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace harrow::models;

namespace {

constexpr const char* kDefaultRealFormat = "%.17g";
// Longest text of one real printed with the caller's format (every digit of "%f" of the largest
// real fits); a format asking for more, by an absurd width or precision, prints with the
// default format instead.
constexpr int kLongestRealText = 2048;

// Or-s bits into a flag word the caller may have left out.
void raise(int32_t* flags, int32_t bits) {
  if (flags)
    *flags |= bits;
}

int32_t equality_result(int32_t* flags, bool equal) {
  raise(flags, equal ? COMPARE_EQUAL : COMPARE_DIFFERENT);
  return equal ? 0 : -1;
}

// True for a format with exactly one e, f or g conversion of a double (flags, width,
// precision and an "l" allowed) and nothing else but text and "%%": anything else given to
// the formatted output would read arguments that are not there.
bool is_single_real_format(const char* format) {
  if (!format)
    return false;
  int conversions = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%')
      continue;
    ++p;
    if (*p == '%')
      continue;
    while (*p != '\0' && std::strchr("-+ #0", *p))
      ++p;
    while (is_decimal_digit(*p))
      ++p;
    if (*p == '.') {
      ++p;
      while (is_decimal_digit(*p))
        ++p;
    }
    if (*p == 'l')
      ++p;
    if (*p == '\0' || !std::strchr("eEfFgG", *p))
      return false;
    ++conversions;
  }
  return conversions == 1;
}

// The white space the C library's number conversions skip.
const char* skip_white_space(const char* p) {
  while (is_blank(*p) || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
    ++p;
  return p;
}

int digit_value(char c, int base) {
  const int value = hex_digit_value(c);
  return value >= 0 && value < base ? value : -1;
}

// Digits of the base at p, as an unsigned value that stops growing past `limit`. False when
// there is no digit.
bool read_digits(const char* p, int base, uint64_t limit, uint64_t* value, const char** after) {
  if (digit_value(*p, base) < 0)
    return false;
  uint64_t v = 0;
  for (int d; (d = digit_value(*p, base)) >= 0; ++p) {
    if (v <= limit)
      v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  *value = v;
  *after = p;
  return true;
}

// A range error of the decimal conversion that is no failure: a subnormal result, which the
// C library flags although the value is exact enough to read back what it printed.
bool is_subnormal_result(double value) {
  return std::isfinite(value) && value != 0.0 && std::fabs(value) <= DBL_MIN;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

extern "C" {

void updateCompareResult(int32_t cmp, int32_t* flags) {
  if (cmp < 0) {
    raise(flags, COMPARE_LESS | COMPARE_DIFFERENT);
  } else if (cmp > 0) {
    raise(flags, COMPARE_GREATER | COMPARE_DIFFERENT);
  } else {
    raise(flags, COMPARE_EQUAL);
  }
}

int32_t predef_compare_rtk_bool(int32_t* flags, rtk_bool a, rtk_bool b) {
  return equality_result(flags, a == b);
}

int32_t predef_compare_rtk_char(int32_t* flags, rtk_char a, rtk_char b) {
  return equality_result(flags, a == b);
}

int32_t predef_compare_enum(int32_t* flags, int32_t a, int32_t b) { return equality_result(flags, a == b); }

int32_t predef_compare_rtk_int(int32_t* flags, rtk_int a, rtk_int b) {
  const int32_t result = a < b ? -1 : (a > b ? 1 : 0);
  updateCompareResult(result, flags);
  return result;
}

int32_t predef_compare_rtk_real(int32_t* flags, rtk_real a, rtk_real b, const RealTolerance* tolerance) {
  const double difference = std::fabs(a - b);
  double allowed = 0.0;
  if (tolerance) {
    allowed = tolerance->relative ? std::fabs(tolerance->value * b) : std::fabs(tolerance->value);
  }
  // a == b also holds for two equal infinities, whose difference is NaN.
  int32_t result = 0;
  if (allowed >= difference || a == b) {
    raise(flags, COMPARE_EQUAL);
  } else if (b > a) {
    raise(flags, COMPARE_LESS | COMPARE_DIFFERENT);
    result = -1;
  } else {
    raise(flags, COMPARE_GREATER | COMPARE_DIFFERENT);
    result = 1;
  }
  if (std::fabs(b) * 0x1p-51 > std::fabs(difference - allowed))
    raise(flags, COMPARE_AT_LIMIT);
  return result;
}

int32_t predef_string_to_rtk_bool(const char* text, rtk_bool* out, const char** end) {
  if (!text || !out)
    return 0;
  const char* p = skip_blanks(text);
  rtk_bool value;
  if (*p == 'T' || *p == 't') {
    value = 1;
  } else if (*p == 'F' || *p == 'f') {
    value = 0;
  } else {
    return 0;
  }
  ++p;
  while (is_ascii_letter(*p))
    ++p;
  *out = value;
  set_end(end, p);
  return 1;
}

int32_t predef_string_to_rtk_char_helper(const char* text, rtk_char* out, const char** end) {
  if (!text || !out || *text == '\0')
    return 0;
  if (*text != '\\') {
    *out = static_cast<rtk_char>(*text);
    set_end(end, text + 1);
    return 1;
  }
  char value;
  const char* after = text + 2;
  switch (text[1]) {
    case 'n':
      value = '\n';
      break;
    case 't':
      value = '\t';
      break;
    case 'r':
      value = '\r';
      break;
    case '0':
      value = '\0';
      break;
    case '\'':  // a backslash; the quote is left for the closing quote
      value = '\\';
      after = text + 1;
      break;
    case 'x': {
      const int32_t hex = HexaToChar(text);
      if (hex < 0)
        return 0;
      value = static_cast<char>(hex);
      after = text + 4;
      break;
    }
    default:
      return 0;
  }
  *out = static_cast<rtk_char>(value);
  set_end(end, after);
  return 1;
}

// An opening quote asks for a closing one. It is checked with or without an end pointer.
int32_t predef_string_to_rtk_char(const char* text, rtk_char* out, const char** end) {
  if (!text || !out)
    return 0;
  const char* p = skip_blanks(text);
  const bool quoted = *p == '\'';
  if (quoted)
    ++p;
  rtk_char value = 0;
  const char* after = p;
  if (!predef_string_to_rtk_char_helper(p, &value, &after))
    return 0;
  if (quoted) {
    if (*after != '\'')
      return 0;
    ++after;
  }
  *out = value;
  set_end(end, after);
  return 1;
}

// Decimal with an optional sign in the 32-bit signed range; "0x", "0b" and a leading "0"
// before an octal digit select base 16, 2 and 8, read as 32 unsigned bits ("0xFFFFFFFF" is
// -1). Converted in 64 bits and range-checked here for every base; a prefix needs a digit.
int32_t predef_string_to_rtk_int(const char* text, rtk_int* out, const char** end) {
  if (!text || !out)
    return 0;
  const char* p = skip_white_space(text);
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) {
    base = 2;
    p += 2;
  } else if (p[0] == '0' && p[1] >= '0' && p[1] <= '7') {
    base = 8;
    p += 1;
  }
  uint64_t magnitude = 0;
  const char* after = p;
  int32_t value = 0;
  if (base != 10) {
    if (!read_digits(p, base, UINT32_MAX, &magnitude, &after) || magnitude > UINT32_MAX)
      return 0;
    value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
  } else {
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
      ++p;
    const uint64_t limit = negative ? uint64_t{1} << 31 : INT32_MAX;
    if (!read_digits(p, 10, limit, &magnitude, &after) || magnitude > limit)
      return 0;
    const int64_t signedValue = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    value = static_cast<int32_t>(signedValue);
  }
  *out = value;
  set_end(end, after);
  return 1;
}

// Fails on text that is no number, on overflow, underflow to zero and infinity; a subnormal
// result is a value. NaN is accepted (without its payload), also as printed ("nan.0").
int32_t predef_string_to_rtk_real(const char* text, rtk_real* out, const char** end) {
  if (!text || !out)
    return 0;
  const int savedErrno = errno;
  errno = 0;
  char* stop = nullptr;
  const double value = std::strtod(text, &stop);
  const bool rangeError = errno == ERANGE;
  errno = savedErrno;
  if (stop == text)
    return 0;
  if (rangeError && !is_subnormal_result(value))
    return 0;
  if (value > DBL_MAX || value < -DBL_MAX)
    return 0;
  // A NaN prints as "nan.0": take the ".0" with it, so that the value ends where its text
  // does (inside an array or structure too).
  if (std::isnan(value) && stop[0] == '.' && stop[1] == '0')
    stop += 2;
  *out = value;
  set_end(end, stop);
  return 1;
}

void predef_rtk_bool_to_string(rtk_bool value, EmitFunction emit, void* user) {
  emit_text(emit, value == 1 ? "true" : "false", user);
}

void predef_rtk_char_to_string_helper(rtk_char value, EmitFunction emit, void* user) {
  emit_text(emit, printed_char(static_cast<uint8_t>(value), false).data(), user);
}

void predef_rtk_char_to_string(rtk_char value, EmitFunction emit, void* user) {
  if (!emit)
    return;
  emit("'", user);
  predef_rtk_char_to_string_helper(value, emit, user);
  emit("'", user);
}

void predef_rtk_int_to_string(rtk_int value, EmitFunction emit, void* user) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  emit_text(emit, buffer, user);
}

// Zero prints unsigned; a text without "." or exponent ("1", "inf") gets ".0" so that it
// reads as a real. A long text ("%f" of a large value, a wide field) is printed whole: cut to a
// small buffer it would read as another number.
void predef_rtk_real_to_string(rtk_real value, const char* format, EmitFunction emit, void* user) {
  if (!emit)
    return;
  if (value == 0.0)
    value = 0.0;
  if (!is_single_real_format(format))
    format = kDefaultRealFormat;
  char buffer[kLongestRealText + 3];  // the text, ".0" and the terminator
  int length = std::snprintf(buffer, kLongestRealText + 1, format, value);
  if (length < 0 || length > kLongestRealText) {
    length = std::snprintf(buffer, kLongestRealText + 1, kDefaultRealFormat, value);
  }
  if (!std::strpbrk(buffer, ".eE"))
    std::memcpy(buffer + length, ".0", 3);
  emit(buffer, user);
}

void get_enum_signature(const NameValuePair* pairs, int32_t count, EmitFunction emit, void* user) {
  if (!emit)
    return;
  emit("E", user);
  for (int32_t i = 0; pairs && i < count; ++i) {
    emit("|", user);
    emit(pairs[i].name ? pairs[i].name : "", user);
  }
}

void get_structure_signature(const MemberDescription* members, int32_t count, EmitFunction emit, void* user) {
  if (!emit || count < 0 || (count > 0 && !members))
    return;
  for (int32_t i = 0; i < count; ++i) {
    if (!members[i].utils || !members[i].utils->signature)
      return;
  }
  emit("(", user);
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0)
      emit(",", user);
    members[i].utils->signature(emit, user);
  }
  emit(")", user);
}

}  // extern "C"
