// The digit strings of a formatted number against an independent oracle: the exact decimal
// expansion of the float (printed with enough digits to be exact), rounded half away from
// zero by string arithmetic, then laid out by the format rules. Plus the format validation
// and a few named cases that read like the panel's uses.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "numbers/digit_strings.h"

namespace {

// Decimal digits of a float's exact value: every float has at most 149 fractional digits
// and "%.150f" prints them all, so no rounding happens in the printing.
struct ExactDecimal {
  // True also for -0.0f, since "%.150f" writes its minus sign.
  bool negative;
  std::string integral;  // without leading zeros, "0" for zero
  std::string fraction;  // 150 digits
};

// The 400-byte buffer holds even the largest float's 39 integral digits plus sign, point and 150
// fractional digits. For example, 0.125f gives integral "0" and fraction "125" followed by 147
// zeros.
ExactDecimal exact_decimal(float value) {
  std::vector<char> text(400);
  std::snprintf(text.data(), text.size(), "%.150f", static_cast<double>(value));
  std::string s(text.data());
  ExactDecimal e{false, {}, {}};
  // The minus is stripped so that the digit strings hold only the magnitude.
  if (s[0] == '-') {
    e.negative = true;
    s.erase(0, 1);
  }
  // "%.150f" always prints a point, so find never returns npos here.
  const std::size_t point = s.find('.');
  e.integral = s.substr(0, point);
  e.fraction = s.substr(point + 1);
  return e;
}

// Adds one to a string of decimal digits.
std::string increment(std::string digits) {
  // Counting down with i-- > 0 stops after index 0 without unsigned wrap-around. For example,
  // "1299" becomes "1300", and "999" falls through to become "1000".
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

struct RoundedDigits {
  std::string integral;
  std::string fraction;
};

// Half away from zero: the magnitude's digit after the last kept one decides, 5 and up rounds up.
RoundedDigits round_half_away(const ExactDecimal& e, int digits) {
  // Integral and kept fractional digits are joined so that a carry can run from the fraction into
  // the integral part. digits must be at most 149 so that fraction[digits] exists; the tests use 0
  // to 9.
  std::string kept = e.integral + e.fraction.substr(0, static_cast<std::size_t>(digits));
  // The expansion is exact, so a 5 in the next position already means half or more, and ties round
  // away from zero. For example, 1.125 with 2 digits gives kept "112", then "113".
  if (e.fraction[static_cast<std::size_t>(digits)] >= '5') {
    kept = increment(kept);
  }
  // The last `digits` characters are the fraction, so a carry that lengthens the string lands in
  // the integral part. For example, 9.996 with 2 digits gives "1000", which splits into "10" and
  // "00".
  RoundedDigits r{kept.substr(0, kept.size() - static_cast<std::size_t>(digits)),
                  kept.substr(kept.size() - static_cast<std::size_t>(digits))};
  // This keeps the integral part free of leading zeros; an all-zero part collapses to "0".
  const std::size_t nonzero = r.integral.find_first_not_of('0');
  r.integral = nonzero == std::string::npos ? "0" : r.integral.substr(nonzero);
  return r;
}

struct ExpectedText {
  std::string first;
  std::string second;
  // The defaulted equality lets EXPECT_EQ compare whole results, and the operator below lets gtest
  // print them.
  bool operator==(const ExpectedText&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ExpectedText& t) {
  return out << "\"" << t.first << "\" | \"" << t.second << "\"";
}

// The value a number is written with: NaN and magnitudes beyond 2147483647 become 0.
float written_value(float value) {
  // The comparison is done in double because 2147483647 has no float; 2147483520.0f, the largest
  // float below 2^31, is in range, while 2^31 and infinity are not.
  const bool in_range = !std::isnan(value) && std::fabs(static_cast<double>(value)) <= 2147483647.0;
  return in_range ? value : 0.0f;
}

// The text of `value` laid out by `f`, from its rounded digits.
ExpectedText expected_text(float value, const RoundedDigits& digits, const vglu_float_format& f) {
  // The sign follows the written value, so NaN and out-of-range values take the sign of 0.
  const float written = written_value(value);
  std::string integral = digits.integral;
  const auto wanted = static_cast<std::size_t>(f.integral_digits);
  // Too many digits keeps the lowest ones, so 12345 with 3 digits gives "345". With 0 integral
  // digits, "0" becomes empty.
  if (integral.size() > wanted) {
    integral = integral.substr(integral.size() - wanted);
  } else if (f.leading_zeros != 0) {
    integral = std::string(wanted - integral.size(), '0') + integral;
  }
  std::string sign;
  // Sign mode 0 writes + or -, 1 writes none and 2 writes only the minus. -0.0f counts as
  // non-negative because -0.0f < 0.0f is false.
  if (written < 0.0f && f.sign_mode != 1) {
    sign = "-";
  } else if (!(written < 0.0f) && f.sign_mode == 0) {
    sign = "+";
  }
  const std::string text = sign + integral;
  // A decimal_point of 0 writes no point character.
  const std::string point = f.decimal_point == 0 ? "" : std::string(1, static_cast<char>(f.decimal_point));
  // A positive split puts the sign, the integral digits, the point and split-1 fractional digits
  // first. For example, 123.45 with split 1 gives "123." | "45", and split fractional+1 puts
  // everything first.
  if (f.fractional_digits > 0 && f.font_split > 0) {
    const auto in_first = static_cast<std::size_t>(f.font_split - 1);
    return {text + point + digits.fraction.substr(0, in_first), digits.fraction.substr(in_first)};
  }
  // A split of zero or below moves the last -split characters of the sign and integral text, at
  // most all of them, ahead of the point and fraction in the second string. For example, split -1
  // on 123.45 gives "12" | "3.45". Without fractional digits the point is left out too.
  if (f.font_split <= 0) {
    const std::size_t moved = std::min(text.size(), static_cast<std::size_t>(-f.font_split));
    const std::string tail = f.fractional_digits > 0 ? point + digits.fraction : "";
    return {text.substr(0, text.size() - moved), text.substr(text.size() - moved) + tail};
  }
  return {text, ""};
}

// Fields not set here stay zero from value-initialisation.
vglu_float_format format_of(int integral, int fractional, int split, int sign_mode, char point = '.',
                            bool leading_zeros = false) {
  vglu_float_format f{};
  f.integral_digits = integral;
  f.fractional_digits = fractional;
  f.font_split = split;
  f.sign_mode = sign_mode;
  f.decimal_point = static_cast<std::uint8_t>(point);
  f.leading_zeros = leading_zeros ? 1 : 0;
  return f;
}

// Runs the builder under test and copies both views into owned strings.
ExpectedText built(float value, const vglu_float_format& f) {
  const vgl_digit_strings s = vgl_build_digit_strings(f, value);
  return {std::string(s.first.view()), std::string(s.second.view())};
}

// The sample covers signed zeros, subnormals, values on both sides of 2^31, ties exact in binary,
// carries across powers of ten, and NaN, infinities and the largest float, which must all be
// written as 0.
std::vector<float> sample_values() {
  std::vector<float> values = {0.0f,
                               -0.0f,
                               std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::denorm_min(),
                               1.5e-40f,  // subnormal
                               std::numeric_limits<float>::min(),
                               2147483648.0f,
                               -2147483648.0f,
                               2147483520.0f,
                               -2147483520.0f,
                               0.125f,
                               -0.125f,
                               2.5f,
                               -2.5f,
                               1.125f,
                               1.0625f,
                               0.5f,
                               0.0625f,
                               9.5f,
                               0.375f,
                               1234.5f,
                               0.0009765625f,
                               3.14159f,
                               123.45f,
                               0.05f,
                               0.95f,
                               0.995f,
                               1e-5f,
                               7.0f,
                               12345.0f,
                               999999.94f,
                               16777215.0f,
                               0.1f,
                               1.0f / 3.0f,
                               -0.004f,
                               1e9f,
                               2e9f,
                               25.0f,
                               -15.0f,
                               0.3f,
                               4.35f,
                               8.875f,
                               1e-9f,
                               5e-10f,
                               4.9999e-10f,
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::max()};
  // nextafter toward zero gives the largest float below each power of ten from 1 to 1e9, where
  // rounding can carry into a new leading digit.
  for (int l = 0; l <= 9; ++l) {  // just below each power of ten
    const float power = static_cast<float>(std::pow(10.0, l));
    values.push_back(std::nextafter(power, 0.0f));
    values.push_back(-std::nextafter(power, 0.0f));
  }
  return values;
}

TEST(DigitStrings, AgreeWithTheExactDecimalOracleOverTheSweep) {
  std::vector<std::string> disagreements;
  std::size_t cases = 0;
  for (float value : sample_values()) {
    // The oracle expands the written value, while the builder gets the original, so the builder's
    // range handling is checked too.
    const ExactDecimal exact = exact_decimal(written_value(value));
    for (int fractional = 0; fractional <= 9; ++fractional) {
      const RoundedDigits digits = round_half_away(exact, fractional);
      for (int integral = 0; integral <= 9; ++integral) {
        for (int sign_mode = 0; sign_mode <= 2; ++sign_mode) {
          for (bool zeros : {false, true}) {
            // Splits run over the full valid range, -integral to fractional+1, which the
            // validation test also pins down.
            for (int split = -integral; split <= fractional + 1; ++split) {
              for (char point : {'.', '\0'}) {
                const vglu_float_format f = format_of(integral, fractional, split, sign_mode, point, zeros);
                ASSERT_FALSE(vgl_float_format_invalid(f));
                const ExpectedText want = expected_text(value, digits, f);
                const ExpectedText got = built(value, f);
                ++cases;
                // Every case is counted, but only the first 20 disagreements are kept to bound the
                // report.
                if (got != want && disagreements.size() < 20) {
                  std::ostringstream line;
                  line.precision(12);
                  line << value << " (" << integral << ", " << fractional << ", split " << split << ", sign "
                       << sign_mode << ", zeros " << zeros << ", point " << static_cast<int>(point)
                       << "): got " << got << ", want " << want;
                  disagreements.push_back(line.str());
                }
              }
            }
          }
        }
      }
    }
  }
  // This guards against the sweep shrinking without notice.
  EXPECT_GT(cases, 100000u);
  for (const std::string& d : disagreements) {
    ADD_FAILURE() << d;
  }
}

TEST(DigitStrings, ExactTiesAndLargeValuesRoundHalfAwayFromZero) {
  struct Case {
    float value;
    int integral;
    int fractional;
    ExpectedText text;
  };
  // Each case is built with split fractional+1 and sign mode 2, so the whole text is in the first
  // string and only a minus appears.
  const std::vector<Case> cases = {
      {1.125f, 1, 2, {"1.13", ""}},                        // a tie that double steps turn into 1.12
      {1.0625f, 1, 3, {"1.063", ""}},                      // and 1.062
      {-2.5f, 1, 0, {"-3", ""}},                           //
      {3.14159f, 1, 3, {"3.142", ""}},                     //
      {0.05f, 1, 2, {"0.05", ""}},                         // leading zero of the fraction kept
      {9.996f, 2, 2, {"10.00", ""}},                       // the carry reaches the integral part
      {2147483520.0f, 9, 9, {"147483520.000000000", ""}},  // ten digits cut to nine
      {12345.0f, 3, 0, {"345", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(built(c.value, format_of(c.integral, c.fractional, c.fractional + 1, 2)), c.text);
  }
}

TEST(DigitStrings, FontSplitMovesDigitsBetweenTheTwoStrings) {
  struct Case {
    const char* name;
    vglu_float_format format;
    float value;
    ExpectedText text;
  };
  // In the sign case, -7.25 with one fractional digit rounds away to 7.3, and split -2 moves both
  // "-" and "7".
  const std::vector<Case> cases = {
      {"last integral digit and the fraction", format_of(3, 2, -1, 2), 123.45f, {"12", "3.45"}},
      {"after no fractional digit", format_of(3, 2, 1, 2), 123.45f, {"123.", "45"}},
      {"all in the first font", format_of(3, 2, 3, 2), 123.45f, {"123.45", ""}},
      {"from the decimal point", format_of(3, 2, 0, 2), 123.45f, {"123", ".45"}},
      {"the sign moves with the digits", format_of(2, 1, -2, 0), -7.25f, {"", "-7.3"}},
      {"no fraction: last digits only", format_of(3, 0, -2, 1), 456.0f, {"4", "56"}},
      {"no fraction, split 0: nothing moves", format_of(3, 0, 0, 0), 0.0f, {"+0", ""}},
      {"leading zeros", format_of(3, 0, 0, 2, '.', true), 7.0f, {"007", ""}},
      {"sign mode 1 drops the minus", format_of(1, 0, 0, 1), -2.5f, {"3", ""}},
      {"decimal point 0 is left out", format_of(1, 2, 0, 1, '\0'), 1.5f, {"1", "50"}},
      {"NaN is written as 0", format_of(1, 1, 2, 0), std::numeric_limits<float>::quiet_NaN(), {"+0.0", ""}},
      {"2^31 is out of range", format_of(2, 0, 0, 0), -2147483648.0f, {"+0", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(built(c.value, c.format), c.text);
  }
  // Infinity sets out_of_range, while -2147483520.0f, still within 2147483647, does not.
  EXPECT_TRUE(
      vgl_build_digit_strings(format_of(1, 1, 2, 0), std::numeric_limits<float>::infinity()).out_of_range);
  EXPECT_FALSE(vgl_build_digit_strings(format_of(1, 1, 2, 0), -2147483520.0f).out_of_range);
}

TEST(FloatFormat, InvalidRecordsAreCorrectedKeepingTheDecimalPoint) {
  struct Case {
    const char* name;
    vglu_float_format format;
    bool invalid;
  };
  // Valid records have integral and fractional counts from 0 to 9, a split from -integral to
  // fractional+1 and a sign mode from 0 to 2.
  const std::vector<Case> cases = {
      {"smallest", format_of(0, 0, 0, 0), false},
      {"largest", format_of(9, 9, 10, 2), false},
      {"split at -integral", format_of(4, 1, -4, 1), false},
      {"integral 10", format_of(10, 1, 0, 0), true},
      {"integral -1", format_of(-1, 1, 0, 0), true},
      {"fractional 12", format_of(1, 12, 0, 0), true},
      {"split below -integral", format_of(4, 1, -5, 0), true},
      {"split above fractional + 1", format_of(4, 1, 3, 0), true},
      {"sign mode 3", format_of(4, 1, 0, 3), true},
      {"extreme integral", format_of(std::numeric_limits<std::int32_t>::min(), 1, 0, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vglu_float_format f = c.format;
    // A non-default point is set before validation so that the test can see it survive the
    // correction.
    f.decimal_point = ',';
    EXPECT_EQ(vglu_write_float_detected_errors(&f) != 0, c.invalid);
    // Any invalid record is replaced by the same corrected one: 9 and 9 digits, split 0, sign mode
    // 0 and leading zeros.
    if (c.invalid) {
      EXPECT_EQ(f.integral_digits, 9);
      EXPECT_EQ(f.fractional_digits, 9);
      EXPECT_EQ(f.font_split, 0);
      EXPECT_EQ(f.sign_mode, 0);
      EXPECT_EQ(f.leading_zeros, 1);
    } else {
      EXPECT_EQ(f.integral_digits, c.format.integral_digits);
      EXPECT_EQ(f.font_split, c.format.font_split);
    }
    EXPECT_EQ(f.decimal_point, ',');
  }
  // A null record counts as an error.
  EXPECT_NE(vglu_write_float_detected_errors(nullptr), 0);
  // The builder never trusts its format: 30 fractional digits are built with 9.
  vglu_float_format wild = format_of(3, 30, 0, 0);
  // The result matches the corrected record from above: nine zero-padded integral digits with "+",
  // and split 0 moving the point and nine fractional digits into the second string.
  EXPECT_EQ(built(1.5f, wild), (ExpectedText{"+000000001", ".500000000"}));
}

}  // namespace
