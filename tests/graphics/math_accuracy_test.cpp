// Accuracy of the library's own math against the C library, over sampled whole ranges.
// The bounds are the largest errors measured on these samples, rounded up a little: a
// change of polynomial, constant or table shows up as a larger error.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>

#include "vgl/math.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

struct MaxError {
  double error = 0.0;
  double at = 0.0;
  void add(double e, double x) {
    if (!(e <= error)) {  // keeps NaN
      error = e;
      at = x;
    }
  }
};

std::string scientific(double v) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.3e", v);
  return text.data();
}

std::ostream& operator<<(std::ostream& out, const MaxError& m) { return out << m.error << " at " << m.at; }

struct TrigErrors {
  MaxError sine;
  MaxError cosine;
};

TrigErrors trig_errors(double from, double to, double step) {
  TrigErrors errors;
  for (double x = from; x <= to; x += step) {
    const auto xf = static_cast<float>(x);
    const double radians = static_cast<double>(xf) * kDegree;
    errors.sine.add(std::fabs(mth_sin_degree(xf) - std::sin(radians)), xf);
    errors.cosine.add(std::fabs(mth_cos_degree(xf) - std::cos(radians)), xf);
    float c = 0.0f;
    float s = 0.0f;
    mth_cos_sin_degree(xf, &c, &s);
    if (c != mth_cos_degree(xf) || s != mth_sin_degree(xf)) {
      ADD_FAILURE() << "mth_cos_sin_degree differs from the single functions at " << xf;
    }
  }
  return errors;
}

// Far from zero the float argument itself carries the error: one float step of 99999
// degrees is 0.0078 degrees, and the conversion to radians rounds to 1.2e-4.
TEST(MathAccuracy, SineAndCosineInDegreesOverTheWholeRange) {
  // An odd step so that samples fall between whole degrees and across every quadrant.
  const TrigErrors whole = trig_errors(-99999.0, 99999.0, 0.3731);
  RecordProperty("sin_max_abs_error", scientific(whole.sine.error));
  RecordProperty("cos_max_abs_error", scientific(whole.cosine.error));
  EXPECT_LT(whole.sine.error, 7.5e-5) << whole.sine;
  EXPECT_LT(whole.cosine.error, 7.5e-5) << whole.cosine;

  const TrigErrors turn = trig_errors(-360.0, 360.0, 0.0013);
  RecordProperty("sin_max_abs_error_one_turn", scientific(turn.sine.error));
  RecordProperty("cos_max_abs_error_one_turn", scientific(turn.cosine.error));
  EXPECT_LT(turn.sine.error, 3.0e-7) << turn.sine;
  EXPECT_LT(turn.cosine.error, 3.0e-7) << turn.cosine;
}

TEST(MathAccuracy, ArcTangentInDegrees) {
  MaxError atan_error;
  auto check = [&](float x) {
    atan_error.add(std::fabs(mth_atan_degree(x) - std::atan(static_cast<double>(x)) / kDegree), x);
  };
  for (double x = -20.0; x <= 20.0; x += 0.0001) {
    check(static_cast<float>(x));
  }
  for (double magnitude = 1e-9; magnitude < 1e12; magnitude *= 1.001) {
    check(static_cast<float>(magnitude));
    check(static_cast<float>(-magnitude));
  }
  RecordProperty("atan_max_abs_error_degrees", scientific(atan_error.error));
  EXPECT_LT(atan_error.error, 7.5e-6) << atan_error;
}

TEST(MathAccuracy, ArcSineInRadians) {
  MaxError asin_error;
  for (double x = -1.0; x <= 1.0; x += 1.0 / 65536.0) {
    const auto xf = static_cast<float>(x);
    asin_error.add(std::fabs(mth_asin_radian(xf) - std::asin(static_cast<double>(xf))), xf);
  }
  RecordProperty("asin_max_abs_error", scientific(asin_error.error));
  EXPECT_LT(asin_error.error, 1.5e-6) << asin_error;
}

// The table steps by 1/900 in the cosine, then by 1/10000 close to 1; the index is
// rounded, so just below a ratio of 1, where acos is steepest, the result is 0.
TEST(MathAccuracy, TableArcCosineInDegrees) {
  MaxError below;  // |a| / b up to 0.999
  MaxError last;   // the last thousandth
  for (float b : {0.01f, 1.0f, 7.5f, 300.0f}) {
    for (double ratio = -1.0; ratio <= 1.0; ratio += 1.0 / 65536.0) {
      const auto a = static_cast<float>(ratio * b);
      const double exact = std::acos(std::fabs(static_cast<double>(a)) / b) / kDegree;
      (std::fabs(ratio) <= 0.999 ? below : last).add(std::fabs(mth_acos_degree(a, b) - exact), ratio);
    }
  }
  RecordProperty("acos_max_abs_error_degrees", scientific(below.error));
  RecordProperty("acos_max_abs_error_degrees_last_thousandth", scientific(last.error));
  EXPECT_LT(below.error, 0.16) << below;
  EXPECT_LT(last.error, 0.55) << last;
}

double sqrt_relative_error(float x) {
  const double exact = std::sqrt(static_cast<double>(x));
  return std::fabs(mth_sqrtf(x) - exact) / exact;
}

// The method depends only on the lowest exponent bit and the mantissa: every float of
// [0.5, 2) is checked, then samples of every binade of positive normal floats.
TEST(MathAccuracy, SquareRootOverEveryBinadeOfNormalFloats) {
  MaxError relative;
  for (std::uint32_t bits = std::bit_cast<std::uint32_t>(0.5f); bits < std::bit_cast<std::uint32_t>(2.0f);
       ++bits) {
    const float x = std::bit_cast<float>(bits);
    relative.add(sqrt_relative_error(x), x);
  }
  constexpr std::uint32_t kSamplesPerBinade = 1u << 12;
  for (std::uint32_t exponent = 1; exponent <= 254; ++exponent) {
    for (std::uint32_t i = 0; i < kSamplesPerBinade; ++i) {
      // Spread over the whole mantissa, including its first and last value.
      const auto mantissa =
          static_cast<std::uint32_t>((std::uint64_t{i} * 0x7FFFFFu) / (kSamplesPerBinade - 1));
      const float x = std::bit_cast<float>((exponent << 23) | mantissa);
      relative.add(sqrt_relative_error(x), x);
    }
  }
  RecordProperty("sqrt_max_rel_error", scientific(relative.error));
  EXPECT_LT(relative.error, 2.05e-6) << relative;
}

}  // namespace
