#ifndef VGL_STATE_TRANSFORM_STATE_H
#define VGL_STATE_TRANSFORM_STATE_H

#include <array>
#include <cstdint>

#include "vgl/transform.h"

using vgl_matrix = std::array<float, 16>;  // column-major, as OpenGL reads it

// One saved level of the matrix stack: 21 float32.
struct vgl_matrix_stack_entry {
  vgl_matrix matrix;
  float pixel_size_x;
  float pixel_size_y;
  float scale_x;
  float scale_y;
  float rotation;
};
static_assert(sizeof(vgl_matrix_stack_entry) == 21 * sizeof(float), "a stack entry is 21 float32");

struct vgl_transform_state {
  vgl_matrix matrix;  // orthographic projection times model transform
  float half_viewport_width;
  float half_viewport_height;
  float viewport_ratio_x;  // viewport width / screen width
  float viewport_ratio_y;
  float viewport_origin_x;
  float viewport_origin_y;
  float pixel_size_x;  // points per pixel, positive
  float pixel_size_y;
  float scale_x;  // product of the absolute scalings since vglLoadIdentity
  float scale_y;
  float rotation;  // accumulated rotation, degrees
  float ortho_left;
  float ortho_right;
  float ortho_bottom;
  float ortho_top;
  vgl_matrix ortho_matrix;
  std::array<vgl_matrix_stack_entry, VGL_MATRIX_STACK_DEPTH> stack;
  std::uint32_t stack_depth;
  // Levels GL's own modelview stack can take above the current matrix (its depth minus
  // one); deeper levels are restored with glLoadMatrixf instead of glPopMatrix.
  std::uint32_t gl_stack_levels;
};

#endif
