#ifndef VGL_TRANSFORM_TRANSFORM_INTERNAL_H
#define VGL_TRANSFORM_TRANSFORM_INTERNAL_H

#include "math/near_zero.h"
#include "state/statemachine.h"

// Pops the GL modelview levels the library still has pushed and empties its stack.
void vgl_unwind_gl_matrix_stack(vgl_statemachine& sm);

#endif
