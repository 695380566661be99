#ifndef VGL_MATH_NEAR_ZERO_H
#define VGL_MATH_NEAR_ZERO_H

// The one near-zero rule of the library: a length, extent, determinant or divisor whose
// magnitude is below 1e-6 counts as zero, and a division by it gives 0 instead of an infinity.

// NOLINTNEXTLINE(readability-identifier-naming): the graphics library's interface
inline constexpr float vgl_near_zero_limit = 1e-6f;

// True for -1e-6 < v < 1e-6; false for NaN.
constexpr bool vgl_near_zero(float v) { return v > -vgl_near_zero_limit && v < vgl_near_zero_limit; }

// a / b, or 0 when b is near zero.
constexpr float vgl_guarded_div(float a, float b) { return vgl_near_zero(b) ? 0.0f : a / b; }

#endif
