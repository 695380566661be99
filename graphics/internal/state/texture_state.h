#ifndef VGL_STATE_TEXTURE_STATE_H
#define VGL_STATE_TEXTURE_STATE_H

#include <cstdint>

// How texture coordinates are derived for a shape.
struct vgl_texture_mapping {
  float repeat_x;
  float repeat_y;
  float offset_x;  // image units
  float offset_y;
  float shape_min_x;  // points
  float shape_min_y;
  float shape_extent_x;  // points, 1.0 after vglReset
  float shape_extent_y;
};
static_assert(sizeof(vgl_texture_mapping) == 8 * sizeof(float), "the mapping is 8 float32");

struct vgl_texture_state {
  std::int32_t bound_texture_index;  // texture count = no texture
  vgl_texture_mapping mapping;
  std::uint8_t* work_buffer;  // caller-owned, texture buffer width x height x 4 bytes
};

#endif
