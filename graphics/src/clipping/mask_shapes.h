#ifndef VGL_CLIPPING_MASK_SHAPES_H
#define VGL_CLIPPING_MASK_SHAPES_H

// Mask shapes: a primitive of mode VGL_MASK_SHAPE_1 or VGL_MASK_SHAPE_2 is written into its
// own stencil bit instead of the colour buffer.

#include <cstddef>

#include "state/statemachine.h"

// Shape 0 or 1 (VGL_MASK_SHAPE_1 or VGL_MASK_SHAPE_2).
void vgl_begin_mask_shape(vgl_statemachine& sm, std::size_t shape);
// Writes the collected vertices (at least 2) as one triangle fan into the shape's bit and
// marks the shape defined.
void vgl_write_mask_shape(vgl_statemachine& sm, std::size_t shape);
// Gives colour writes back and stops stencil writes, whether or not the shape was written.
void vgl_end_mask_shape();

#endif
