// Rounding to 32-bit integers, extremes of value lists and powers of two.

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "vgl/math.h"

namespace {

constexpr float kRoundingLimit = 99999.0f;
constexpr std::int32_t kRoundingLimitInt = 99999;
constexpr std::int32_t kPowerOfTwoLimit = 1 << 30;

// Keeps the value that better() prefers over every earlier one, so ties keep the earlier value.
// The stride steps over interleaved components: stride 2 reads one coordinate of x,y pairs.
template <typename Better>
float extreme_of(std::uint32_t count, const float* values, std::size_t stride, Better better) {
  if (values == nullptr) {
    return 0.0f;
  }
  // A count of 0 or 1 gives the first value.
  float result = values[0];
  for (std::uint32_t i = 1; i < count; ++i) {
    const float v = values[i * stride];
    if (better(v, result)) {
      result = v;
    }
  }
  return result;
}

bool less(float a, float b) { return a < b; }
bool greater(float a, float b) { return a > b; }

}  // namespace

extern "C" std::int32_t mth_f_to_l(float x) {
  if (std::isnan(x)) {
    return 0;
  }
  if (x < -kRoundingLimit) {
    return -kRoundingLimitInt;
  }
  if (x > kRoundingLimit) {
    return kRoundingLimitInt;
  }
  return static_cast<std::int32_t>(std::fabs(x) + 0.5f);
}

extern "C" std::int32_t mth_f_to_l_ceil(float x) {
  if (std::isnan(x)) {
    return 0;
  }
  if (x <= -kRoundingLimit) {
    return -kRoundingLimitInt;
  }
  if (x >= kRoundingLimit) {
    return kRoundingLimitInt;
  }
  const auto truncated = static_cast<std::int32_t>(x);
  // For negative x, truncation toward zero is already the ceiling, so -2.7 gives -2. For x ≥ 0
  // within 1e-6 of the integer mth_f_to_l rounds to, the truncated value is kept, so 4.0 gives 4.
  // Otherwise truncated + 1 is returned, so 2.3 gives 3.
  if (x < 0.0f || std::fabs(std::fabs(x) - static_cast<float>(mth_f_to_l(x))) < 1e-6f) {
    return truncated;
  }
  return truncated + 1;
}

extern "C" float mth_get_min_value(std::uint32_t count, const float* values) {
  return extreme_of(count, values, 1, less);
}

extern "C" float mth_get_max_value(std::uint32_t count, const float* values) {
  return extreme_of(count, values, 1, greater);
}

// Component 0 selects x and 1 selects y of interleaved pairs. Any other component gives 0 without
// reading points.
extern "C" float vex_get_min_value(const float* points, std::uint32_t count, std::uint32_t component) {
  return component > 1 ? 0.0f : extreme_of(count, points == nullptr ? nullptr : points + component, 2, less);
}

extern "C" float vex_get_max_value(const float* points, std::uint32_t count, std::uint32_t component) {
  return component > 1 ? 0.0f
                       : extreme_of(count, points == nullptr ? nullptr : points + component, 2, greater);
}

extern "C" std::int32_t mth_next_higher_power2(std::int32_t value, std::int32_t minimum,
                                               std::int32_t maximum) {
  // Any argument that is negative or above 2^30 gives -1, as does a maximum below the minimum.
  for (std::int32_t v : {value, minimum, maximum}) {
    if (v < 0 || v > kPowerOfTwoLimit) {
      return -1;
    }
  }
  if (maximum < minimum) {
    return -1;
  }
  if (value <= minimum) {
    return minimum;
  }
  if (value >= maximum) {
    return maximum;
  }
  // Here value lies strictly between minimum and maximum, and all three are at most 2^30. Doubling
  // therefore stops at 2^30 at most and cannot overflow; value 100 gives 128.
  std::int32_t power = 1;
  while (power < value) {
    power <<= 1;
  }
  return power;
}
