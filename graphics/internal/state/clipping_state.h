#ifndef VGL_STATE_CLIPPING_STATE_H
#define VGL_STATE_CLIPPING_STATE_H

#include <array>
#include <cstdint>

#include "state/transform_state.h"
#include "state/vertex_state.h"

inline constexpr std::size_t kVglClipPlaneCount = 6;
inline constexpr std::size_t kVglScissorStackDepth = 16;

struct vgl_clip_box {
  float x1;
  float y1;
  float x2;
  float y2;
  std::uint8_t outside;  // keeps what lies outside the box
  std::uint8_t enabled;
  std::uint8_t defined;
  vgl_matrix matrix;  // current when the box was defined
};

struct vgl_scissor_rect {
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
};

struct vgl_mask_shape {
  std::uint8_t enabled;
  std::uint8_t defined;
  std::uint8_t bounded;           // pixel_bounds holds every pixel the shape's outline covers
  vgl_scissor_rect pixel_bounds;  // viewport pixels, with a margin
};

// Clip-box bounds used by the text-bounds code.
struct vgl_clip_box_bounds {
  float x1;
  float y1;
  float x2;
  float y2;
  std::uint8_t mode;  // 1 outside, 2 inside, 0 none
};

struct vgl_clipping_state {
  std::uint32_t allocated_ids;
  std::uint32_t active_ids;
  std::array<vgl_clip_box, 2> clip_boxes;
  std::array<vgl_mask_shape, 2> mask_shapes;
  std::array<vgl_clip_box_bounds, 2> clip_box_bounds;
  std::array<std::uint8_t, kVglClipPlaneCount> plane_states;  // 0 undefined, 1 enabled, 2 defined off
  std::array<std::uint32_t, kVglClipPlaneCount> plane_names;  // GL_CLIP_PLANE0..5
  std::uint8_t stencil_written;
  // Stencil bits that may hold a 1: every bit but those cleared by vglClearFrame since the
  // last reset and not written since. A mask needs no clear of its own bit when it is not in
  // this word.
  std::uint32_t stencil_bits_maybe_set;
  // A clip plane was defined since the active word was last applied: the same word must
  // then be applied again, or a plane redefined in a later frame would never be enabled.
  std::uint8_t plane_defined;
  std::uint32_t scissor_depth;  // 0..kVglScissorStackDepth
  // GL's scissor rectangle is the innermost scissor (or the viewport) limited to mask_bounds,
  // the bounds of the mask shapes in effect, and the scissor test is on for it.
  std::uint8_t mask_scissor_applied;
  vgl_scissor_rect mask_bounds;
  std::array<vgl_scissor_rect, kVglScissorStackDepth> scissors;
  // The four corners of a clip box as a fan, kept apart from the vertex buffer so that
  // writing a box (or the union of the boxes) never disturbs an open primitive.
  std::array<vgl_vertex, 4> box_fan;
};

#endif
