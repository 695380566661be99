#ifndef VGL_MATH_H
#define VGL_MATH_H

/* Single-precision math of the library: fixed polynomials and tables, so that results do
 * not depend on the platform's maths library. Angles in degrees unless named radian. */

#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the graphics library's interface

#ifdef __cplusplus
extern "C" {
#endif

/* Arguments beyond +-99999 degrees give this marker instead of a sine or cosine. */
#define MTH_TRIG_OUT_OF_RANGE 2.0f

float mth_sin_degree(float x);
float mth_cos_degree(float x);
void mth_cos_sin_degree(float x, float* out_cos, float* out_sin);
float mth_atan_degree(float x);
float mth_acos_degree(float a, float b); /* acos(|a| / b) */
float mth_asin_radian(float x);
float mth_sqrtf(float x);
float mth_norm(float x1, float y1, float x2, float y2);
int32_t mth_f_to_l(float x); /* rounded magnitude */
int32_t mth_f_to_l_ceil(float x);
float mth_move_in_good_quadrant(float angle, float cos_value, float sin_value);
float mth_get_min_value(uint32_t count, const float* values);
float mth_get_max_value(uint32_t count, const float* values);
int32_t mth_next_higher_power2(int32_t value, int32_t minimum, int32_t maximum);
/* Smallest / largest x (component 0) or y (component 1) of `count` (x, y) pairs. */
float vex_get_min_value(const float* points, uint32_t count, uint32_t component);
float vex_get_max_value(const float* points, uint32_t count, uint32_t component);

vgl_boolean vgluFloatIsEqual(float a, float b);
float vgluFloatDiv(float a, float b);
int32_t vgluLongDiv(int32_t a, int32_t b);
float vgluModuloAngle(float angle);
int32_t vgluGetTableIndex(int32_t index, int32_t size);

#ifdef __cplusplus
}
#endif

// NOLINTEND(readability-identifier-naming)
#endif
