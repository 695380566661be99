#ifndef VGL_TRANSFORM_TRANSFORM_INTERNAL_H
#define VGL_TRANSFORM_TRANSFORM_INTERNAL_H

#include "state/statemachine.h"

// |v| below this counts as zero for the transformation's guarded divisions.
inline constexpr float vgl_near_zero_limit = 1e-6f;

inline bool vgl_near_zero(float v) { return v > -vgl_near_zero_limit && v < vgl_near_zero_limit; }

// a / b, or 0 when b is near zero.
inline float vgl_guarded_div(float a, float b) { return vgl_near_zero(b) ? 0.0f : a / b; }

// Pops the GL modelview levels the library still has pushed and empties its stack.
void vgl_unwind_gl_matrix_stack(vgl_statemachine& sm);

#endif
