#ifndef VGL_MATH_MATH_TABLES_H
#define VGL_MATH_MATH_TABLES_H

// Read-only tables of the math helpers, computed at compile time in double precision and
// stored as float32.

#include <array>
#include <cstddef>

// NOLINTBEGIN(readability-identifier-naming): the graphics library's math tables

namespace vgl_math_detail {

inline constexpr double kPi = 3.14159265358979323846;

constexpr double sqrt_newton(double x) {
  if (x <= 0.0) {
    return 0.0;
  }
  double y = x > 1.0 ? x : 1.0;
  for (int i = 0; i < 200; ++i) {
    const double next = 0.5 * (y + x / y);
    if (next == y) {
      break;
    }
    y = next;
  }
  return y;
}

// atan for x >= 0: two argument halvings bring x below tan(pi/16), then the Taylor series.
constexpr double atan_series(double x) {
  if (x > 1.0) {
    return kPi / 2.0 - atan_series(1.0 / x);
  }
  double reduced = x;
  for (int i = 0; i < 2; ++i) {
    reduced = reduced / (1.0 + sqrt_newton(1.0 + reduced * reduced));
  }
  const double square = reduced * reduced;
  double term = reduced;
  double sum = 0.0;
  for (int k = 0; k < 40; ++k) {
    sum += ((k % 2 == 0) ? term : -term) / (2.0 * k + 1.0);
    term *= square;
  }
  return 4.0 * sum;
}

// acos(x) in degrees for 0 <= x <= 1.
constexpr double acos_degrees(double x) {
  if (x >= 1.0) {
    return 0.0;
  }
  if (x <= 0.0) {
    return 90.0;
  }
  return atan_series(sqrt_newton(1.0 - x * x) / x) * 180.0 / kPi;
}

struct sqrt_chord {
  float slope;
  float intercept;
};

constexpr sqrt_chord chord_of_sqrt(double a, double w) {
  const double slope = (sqrt_newton(a + w) - sqrt_newton(a)) / w;
  return {static_cast<float>(slope), static_cast<float>(sqrt_newton(a) - slope * a)};
}

}  // namespace vgl_math_detail

inline constexpr std::size_t kAcosTableSize = 882;
inline constexpr std::size_t kAcosLowTableSize = 202;
inline constexpr std::size_t kSqrtTableSize = 256;

// Entry i: acos(i / 900) in degrees.
inline constexpr std::array<float, kAcosTableSize> mth_tf_acos_table = [] {
  std::array<float, kAcosTableSize> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<float>(vgl_math_detail::acos_degrees(static_cast<double>(i) / 900.0));
  }
  return table;
}();

// Entry j: acos((9800 + j) / 10000) in degrees for j = 0..200; entry 201 is 0.
inline constexpr std::array<float, kAcosLowTableSize> mth_tf_acos_low_table = [] {
  std::array<float, kAcosLowTableSize> table{};
  for (std::size_t j = 0; j + 1 < table.size(); ++j) {
    table[j] = static_cast<float>(vgl_math_detail::acos_degrees((9800.0 + static_cast<double>(j)) / 10000.0));
  }
  table[kAcosLowTableSize - 1] = 0.0f;
  return table;
}();

// Chords of the square root: pairs 0..127 over [0.5, 1), pairs 128..255 over [1, 2), each in
// 128 equal sub-intervals.
inline constexpr std::array<vgl_math_detail::sqrt_chord, kSqrtTableSize> stc_tf_tabforsqrt = [] {
  std::array<vgl_math_detail::sqrt_chord, kSqrtTableSize> table{};
  for (std::size_t k = 0; k < 128; ++k) {
    constexpr double width = 0.5 / 128.0;
    table[k] = vgl_math_detail::chord_of_sqrt(0.5 + static_cast<double>(k) * width, width);
  }
  for (std::size_t k = 0; k < 128; ++k) {
    constexpr double width = 1.0 / 128.0;
    table[128 + k] = vgl_math_detail::chord_of_sqrt(1.0 + static_cast<double>(k) * width, width);
  }
  return table;
}();

static_assert(mth_tf_acos_table[0] == 90.0f);
static_assert(mth_tf_acos_table[450] == 60.0f);
static_assert(mth_tf_acos_low_table[201] == 0.0f);

// NOLINTEND(readability-identifier-naming)
#endif
