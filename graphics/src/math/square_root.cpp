// Table-driven square root: the mantissa is brought into [0.5, 2) by keeping the lowest
// exponent bit, its root read off a chord table, and half the exponent added back.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "math/math_tables.h"
#include "vgl/math.h"

namespace {

// 2^64 brings every subnormal into the normal range; its root, 2^32, is taken off after.
constexpr float kSubnormalScale = 18446744073709551616.0f;
constexpr float kSubnormalRootScale = 1.0f / 4294967296.0f;

float chord_sqrt_of_normal(float x) {
  const auto u = std::bit_cast<std::uint32_t>(x);
  const std::uint32_t k = (u >> 16) & 0xFFu;
  const float m = std::bit_cast<float>((u & 0x80FFFFFFu) | 0x3F000000u);
  const auto& chord = stc_tf_tabforsqrt[k];
  const float y = chord.slope * m + chord.intercept;
  const std::uint32_t half_exponent = ((u >> 24) & 0x7Fu) << 23;
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(y) + half_exponent - 0x1F800000u);
}

}  // namespace

extern "C" float mth_sqrtf(float x) {
  if (std::isnan(x)) {
    return x;
  }
  if (x <= 0.0f) {
    return 0.0f;
  }
  if (std::isinf(x)) {
    return x;
  }
  if (x < std::numeric_limits<float>::min()) {
    return chord_sqrt_of_normal(x * kSubnormalScale) * kSubnormalRootScale;
  }
  return chord_sqrt_of_normal(x);
}

extern "C" float mth_norm(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  return mth_sqrtf(dx * dx + dy * dy);
}
