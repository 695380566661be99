#ifndef VGL_TEXT_NUMBERS_DIGIT_STRINGS_H
#define VGL_TEXT_NUMBERS_DIGIT_STRINGS_H

// The text of a formatted number as two byte strings, the part in the first font and the
// part in the second font. A pure function of the format and the value: the drawing and the
// bounds query build the same strings.

#include <array>
#include <cstdint>
#include <string_view>

#include "vgl/numeric_text.h"

// Longest text: a sign, ten integral digits before the integral part is cut to its digit
// count, a decimal point and nine fractional digits; rounded up for room.
inline constexpr std::size_t kVglDigitStringCapacity = 24;

// Largest magnitude a number may have; beyond it (or NaN) the number is written as 0.
inline constexpr double kVglLargestWrittenValue = 2147483647.0;

struct vgl_digit_string {
  std::array<char, kVglDigitStringCapacity> bytes{};
  std::uint32_t length = 0;

  std::string_view view() const { return {bytes.data(), length}; }
  bool empty() const { return length == 0; }
};

struct vgl_digit_strings {
  vgl_digit_string first;
  vgl_digit_string second;
  bool out_of_range = false;  // the value was NaN or too large and was replaced by 0
};

// True when the format breaks a rule of vglu_float_format (digit counts, split range, sign mode).
bool vgl_float_format_invalid(const vglu_float_format& format);

// The record that replaces an invalid one: 9 and 9 digits, split 0, always signed, leading
// zeros, the decimal point of `invalid`.
vglu_float_format vgl_corrected_float_format(const vglu_float_format& invalid);

// The digits of `value` rounded half away from zero to the format's fractional digits,
// computed exactly from the float's binary value, laid out by the format. An invalid format
// is corrected on a copy first.
vgl_digit_strings vgl_build_digit_strings(const vglu_float_format& format, float value);

#endif
