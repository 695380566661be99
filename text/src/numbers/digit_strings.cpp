#include "numbers/digit_strings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::array<std::uint64_t, VGLU_FLOAT_MAX_DIGITS + 1> kPowersOfTen = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

constexpr std::int32_t kFloatMantissaBits = 24;
constexpr char kMinus = '-';
constexpr char kPlus = '+';
constexpr char kZero = '0';

// |value| x 10^digits rounded half away from zero, exactly: the float is mantissa x 2^exponent
// with a 24-bit mantissa, so mantissa x 10^digits (below 2^54) is exact and the power of two
// is applied as a shift with the half added first. |value| < 2^31 keeps the result below 2^61.
std::uint64_t scaled_magnitude(float value, std::int32_t digits) {
  int exponent = 0;
  const float fraction = std::frexp(std::fabs(value), &exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, kFloatMantissaBits));
  exponent -= kFloatMantissaBits;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPowersOfTen[digits];
  if (exponent >= 0) {
    return static_cast<std::uint64_t>(scaled << exponent);
  }
  const int shift = -exponent;
  if (shift >= 100) {
    return 0;  // far below one half of the last digit
  }
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  return static_cast<std::uint64_t>((scaled + half) >> shift);
}

void append(vgl_digit_string& s, char c) {
  if (s.length < s.bytes.size()) {
    s.bytes[s.length++] = c;
  }
}

void append(vgl_digit_string& s, std::string_view text) {
  for (char c : text) {
    append(s, c);
  }
}

// Decimal digits of n without sign, "0" for 0.
vgl_digit_string integer_digits(std::uint64_t n) {
  std::array<char, kVglDigitStringCapacity> reversed{};
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>(kZero + n % 10);
    n /= 10;
  } while (n != 0 && count < reversed.size());
  vgl_digit_string s;
  while (count > 0) {
    append(s, reversed[--count]);
  }
  return s;
}

// Exactly `digits` decimal digits of n (n < 10^digits), zeros in front.
vgl_digit_string fraction_digits(std::uint64_t n, std::int32_t digits) {
  vgl_digit_string s;
  s.length = static_cast<std::uint32_t>(digits);
  for (std::int32_t i = digits - 1; i >= 0; --i) {
    s.bytes[static_cast<std::size_t>(i)] = static_cast<char>(kZero + n % 10);
    n /= 10;
  }
  return s;
}

// The integral part cut to its last `digits` digits, or padded with zeros to `digits`.
vgl_digit_string fit_integral_part(const vgl_digit_string& digits_of_value, const vglu_float_format& format) {
  const auto wanted = static_cast<std::uint32_t>(format.integral_digits);
  vgl_digit_string s;
  if (digits_of_value.length > wanted) {
    append(s, digits_of_value.view().substr(digits_of_value.length - wanted));
    return s;
  }
  if (format.leading_zeros != 0) {
    for (std::uint32_t i = digits_of_value.length; i < wanted; ++i) {
      append(s, kZero);
    }
  }
  append(s, digits_of_value.view());
  return s;
}

char sign_character(bool negative, std::int32_t sign_mode) {
  if (negative) {
    return sign_mode == VGLU_SIGN_ALWAYS || sign_mode == VGLU_SIGN_NEGATIVE_ONLY ? kMinus : 0;
  }
  return sign_mode == VGLU_SIGN_ALWAYS ? kPlus : 0;
}

void append_decimal_point(vgl_digit_string& s, std::uint8_t decimal_point) {
  if (decimal_point != 0) {
    append(s, static_cast<char>(decimal_point));
  }
}

}  // namespace

bool vgl_float_format_invalid(const vglu_float_format& format) {
  const auto in_digit_range = [](std::int32_t n) { return n >= 0 && n <= VGLU_FLOAT_MAX_DIGITS; };
  if (!in_digit_range(format.integral_digits) || !in_digit_range(format.fractional_digits)) {
    return true;
  }
  if (format.font_split < -format.integral_digits || format.font_split > format.fractional_digits + 1) {
    return true;
  }
  return format.sign_mode != VGLU_SIGN_ALWAYS && format.sign_mode != VGLU_SIGN_NEVER &&
         format.sign_mode != VGLU_SIGN_NEGATIVE_ONLY;
}

vglu_float_format vgl_corrected_float_format(const vglu_float_format& invalid) {
  vglu_float_format corrected = invalid;
  corrected.integral_digits = VGLU_FLOAT_MAX_DIGITS;
  corrected.fractional_digits = VGLU_FLOAT_MAX_DIGITS;
  corrected.font_split = 0;
  corrected.sign_mode = VGLU_SIGN_ALWAYS;
  corrected.leading_zeros = 1;
  return corrected;
}

vgl_digit_strings vgl_build_digit_strings(const vglu_float_format& requested, float value) {
  const vglu_float_format format =
      vgl_float_format_invalid(requested) ? vgl_corrected_float_format(requested) : requested;
  vgl_digit_strings result;
  // Compared in double: 2147483647 is not a float, and NaN fails every comparison.
  const double wide = static_cast<double>(value);
  if (!(wide >= -kVglLargestWrittenValue && wide <= kVglLargestWrittenValue)) {
    result.out_of_range = true;
    value = 0.0f;
  }
  const std::int32_t d = format.fractional_digits;
  const std::uint64_t scaled = scaled_magnitude(value, d);
  const std::uint64_t unit = kPowersOfTen[static_cast<std::size_t>(d)];

  vgl_digit_string first = fit_integral_part(integer_digits(scaled / unit), format);
  const vgl_digit_string fraction = fraction_digits(scaled % unit, d);
  if (const char sign = sign_character(value < 0.0f, format.sign_mode); sign != 0) {
    vgl_digit_string signed_first;
    append(signed_first, sign);
    append(signed_first, first.view());
    first = signed_first;
  }

  vgl_digit_string& out_first = result.first;
  vgl_digit_string& out_second = result.second;
  const std::int32_t split = format.font_split;
  if (d > 0 && split > 0) {
    // The second font begins after split - 1 fractional digits.
    const std::uint32_t in_first = static_cast<std::uint32_t>(split - 1);
    out_first = first;
    append_decimal_point(out_first, format.decimal_point);
    append(out_first, fraction.view().substr(0, in_first));
    append(out_second, fraction.view().substr(in_first));
  } else if (split <= 0) {
    // The second font takes the last -split characters of the integral text (sign
    // included), then the decimal point and the fraction.
    const std::uint32_t moved = std::min(first.length, static_cast<std::uint32_t>(-split));
    append(out_first, first.view().substr(0, first.length - moved));
    append(out_second, first.view().substr(first.length - moved));
    if (d > 0) {
      append_decimal_point(out_second, format.decimal_point);
      append(out_second, fraction.view());
    }
  } else {
    out_first = first;  // no fractional digits and split > 0: everything in the first font
  }
  return result;
}
