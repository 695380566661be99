// Sine, cosine, arctangent, arc-sine and table-driven arc-cosine in single precision.
// Every intermediate is a float32, in the order written, so results do not depend on the
// platform's maths library.

#include <cmath>
#include <cstdint>

#include "math/math_tables.h"
#include "vgl/math.h"

namespace {

// Each half-turn count times kPiHigh is exact in float, so that product is subtracted first and
// the small kPiLow remainder after.
constexpr float kDegreesToRadians = 0.01745329238474369f;
constexpr float kPiHigh = 3.140625f;
constexpr float kPiLow = 0.0009676535846665502f;
constexpr float kInverse180 = 0.0055555557f;
constexpr float kS1 = -0.16666656732559204f;
constexpr float kS2 = 0.008333025500178337f;
constexpr float kS3 = -0.00019807417993433774f;
constexpr float kS4 = 2.6019031338364584e-6f;
constexpr float kSmallArgument = 0.00024414063f;  // 2^-12
constexpr float kTrigLimitDegrees = 99999.0f;
constexpr float kRadiansToDegrees = 57.295780181884766f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kQuarterPi = 0.7853981852531433f;

// Odd polynomial for sin(r), |r| <= pi/2.
float sine_polynomial(float r) {
  // Below 2^-12 the cubic term is under float precision relative to r.
  if (std::fabs(r) < kSmallArgument) {
    return r;
  }
  const float w = r * r;
  const float poly = kS1 + w * (kS2 + w * (kS3 + w * kS4));
  return r + (r * w) * poly;
}

bool odd(std::int32_t n) { return (n & 1) != 0; }

// Both out of range and NaN give the marker.
bool beyond_trig_range(float a) { return !(a <= kTrigLimitDegrees); }

float sine_of_magnitude(float a) {
  // Since a >= 0, adding 0.5 and truncating rounds a/180 to n, and sin a = (-1)^n sin r. E.g. a =
  // 200: n = 1, r ≈ 0.349, result ≈ -0.342.
  const auto n = static_cast<std::int32_t>(a * kInverse180 + 0.5f);
  const auto nf = static_cast<float>(n);
  const float r = a * kDegreesToRadians - nf * kPiHigh - nf * kPiLow;
  const float s = sine_polynomial(r);
  return odd(n) ? -s : s;
}

float cosine_of_magnitude(float a) {
  // This uses cos a = sin(a + 90): r is a + 90 minus n half turns, in radians. E.g. a = 0: n = 1,
  // r = -pi/2, sin r = -1, negated to 1.
  const auto n = static_cast<std::int32_t>((a + 90.0f) * kInverse180 + 0.5f);
  const float half_turns = static_cast<float>(n) - 0.5f;
  const float r = a * kDegreesToRadians - half_turns * kPiHigh - half_turns * kPiLow;
  const float c = sine_polynomial(r);
  return odd(n) ? -c : c;
}

// The rational approximation shared by arc-sine's two ranges.
float asin_ratio(float c) {
  // Both callers take asin(s) ≈ s + s·asin_ratio(s²), so c is the square of the arc-sine argument.
  const float numerator = c * (-0.5044015645980835f * c + 0.933935821056366f);
  const float denominator = (c - 5.54846715927124f) * c + 5.603630065917969f;
  return numerator / denominator;
}

}  // namespace

extern "C" float mth_sin_degree(float x) {
  const float a = std::fabs(x);
  if (beyond_trig_range(a)) {
    return MTH_TRIG_OUT_OF_RANGE;
  }
  const float s = sine_of_magnitude(a);
  // Sine is odd, so only |x| is reduced and the sign is put back here.
  return x < 0.0f ? -s : s;
}

extern "C" float mth_cos_degree(float x) {
  const float a = std::fabs(x);
  if (beyond_trig_range(a)) {
    return MTH_TRIG_OUT_OF_RANGE;
  }
  return cosine_of_magnitude(a);
}

extern "C" void mth_cos_sin_degree(float x, float* out_cos, float* out_sin) {
  // Both values are computed even when an output pointer is null.
  const float c = mth_cos_degree(x);
  const float s = mth_sin_degree(x);
  if (out_cos != nullptr) {
    *out_cos = c;
  }
  if (out_sin != nullptr) {
    *out_sin = s;
  }
}

extern "C" float mth_atan_degree(float x) {
  const float sign = x < 0.0f ? -1.0f : 1.0f;
  float a = std::fabs(x);
  int region = 0;
  // For a > 1, atan a = 90 - atan(1/a); region adds 2 for this reduction and 1 for the 30-degree
  // shift.
  if (a > 1.0f) {
    a = 1.0f / a;
    region = 2;
  }
  if (a > 0.2679492f) {  // tan 15 degrees: shift by 30 degrees, (sqrt(3) a - 1) / (a + sqrt(3))
    a = ((a * 0.7320508360862732f - 0.5f) - 0.5f + a) / (a + 1.7320507764816284f);
    region += 1;
  }
  float d = 0.0f;
  // The shift can make a negative, hence the magnitude test; below 2^-12, atan a ≈ a.
  if (std::fabs(a) < kSmallArgument) {
    d = a * kRadiansToDegrees;
  } else {
    const float m = a * a;
    d = (a + (a * m) * (-0.050909582525491714f * m - 0.4708325266838074f) / (m + 1.4125016927719116f)) *
        kRadiansToDegrees;
  }
  // Region 3 means both reductions: 90 - (30 + d) = 60 - d. E.g. x = 2: a = 0.5, shifted to about
  // -0.060, d ≈ -3.43, result 63.43.
  switch (region) {
    case 0:
      return sign * d;
    case 1:
      return sign * (d + 30.0f);
    case 2:
      return sign * (90.0f - d);
    default:
      return sign * (60.0f - d);
  }
}

extern "C" float mth_acos_degree(float a, float b) {
  const float magnitude = std::fabs(a);
  if (b < magnitude) {
    return 0.0f;
  }
  // Here |a| <= b, so a tiny b means both values are near zero.
  if (b <= 0.001f) {
    return mth_tf_acos_table[0];
  }
  // Ratios first: a * 900 or a * 10000 alone overflow for huge a.
  const std::int32_t i = mth_f_to_l(magnitude / b * 900.0f);
  if (i < static_cast<std::int32_t>(kAcosTableSize)) {
    return mth_tf_acos_table[static_cast<std::size_t>(i)];
  }
  const float hundredths = std::fabs(a / b) * 10000.0f;
  // Index 0 is the ratio 0.98 and each step is 0.0001, so e.g. 0.99 gives j = 100; j is clamped to
  // the table's ends.
  std::int32_t j = static_cast<std::int32_t>(hundredths + 0.5f) - 9800;
  if (j < 0) {
    j = 0;
  }
  if (j >= static_cast<std::int32_t>(kAcosLowTableSize)) {
    j = static_cast<std::int32_t>(kAcosLowTableSize) - 1;
  }
  return mth_tf_acos_low_table[static_cast<std::size_t>(j)];
}

extern "C" float mth_move_in_good_quadrant(float angle, float cos_value, float sin_value) {
  // E.g. angle 30 with cos < 0 and sin < 0 gives -150.
  const float b = cos_value >= 0.0f ? angle : 180.0f - angle;
  return sin_value < 0.0f ? -b : b;
}

extern "C" float mth_asin_radian(float x) {
  if (x < -1.0f) {
    return -kHalfPi;
  }
  if (x > 1.0f) {
    return kHalfPi;
  }
  const float a = std::fabs(x);
  float result = 0.0f;
  if (a > 0.5f) {
    // For a > 0.5, asin a = pi/2 - 2 asin(sqrt(c)) with c = (1 - a)/2; the two kQuarterPi terms
    // make up pi/2.
    const float c = ((0.5f - a) + 0.5f) * 0.5f;
    const float e = -2.0f * mth_sqrtf(c);
    result = kQuarterPi + (e + e * asin_ratio(c)) + kQuarterPi;
  } else if (a < kSmallArgument) {
    result = a;
  } else {
    result = a + a * asin_ratio(a * a);
  }
  return std::copysign(result, x);
}
