#ifndef VGL_CLIPPING_CLIPPING_INTERNAL_H
#define VGL_CLIPPING_CLIPPING_INTERNAL_H

// What the clipping area offers the rest of the library: the stencil comparison and the
// scissor test in pixels (mask shapes: clipping/mask_shapes.h).

#include <cstdint>

#include "state/statemachine.h"

// Stencil bits written by each mask; bit 4 holds the union of both clip boxes on demand.
inline constexpr std::uint32_t kVglStencilBitShape1 = 1;
inline constexpr std::uint32_t kVglStencilBitShape2 = 2;
inline constexpr std::uint32_t kVglStencilBitBox1 = 4;
inline constexpr std::uint32_t kVglStencilBitBox2 = 8;
inline constexpr std::uint32_t kVglStencilBitBoxUnion = 16;
// Stencil value with every bit set: a write through a one-bit stencil mask sets that bit.
inline constexpr std::int32_t kVglAllStencilBits = 0xFFFF;

// Clip-plane states.
inline constexpr std::uint8_t kVglPlaneUndefined = 0;
inline constexpr std::uint8_t kVglPlaneEnabled = 1;
inline constexpr std::uint8_t kVglPlaneDefined = 2;

// Writing one mask bit: colour writes off, stencil writes limited to `bit`, the bit cleared to
// `clear_value` over the whole window (skipped when it is to be 0 and is known to be), and
// every fragment drawn replaces it; the finish gives colour writes back and stops stencil
// writes.
void vgl_start_stencil_write(vgl_statemachine& sm, std::uint32_t bit, std::int32_t clear_value);
void vgl_finish_stencil_write();

// A mask takes part in the stencil comparison only while it is both enabled and defined:
// the per-frame reset drops the definitions but keeps the enabled flags.
inline bool vgl_mask_in_effect(std::uint8_t enabled, std::uint8_t defined) {
  return enabled != 0 && defined != 0;
}

// Sets up GL's stencil test for the masks now in effect.
void vgl_rebuild_stencil_comparison(vgl_statemachine& sm);

// Sets GL's scissor test and rectangle from the innermost scissor and, when
// mask_scissor_applied says so, the bounds of the masks in effect.
void vgl_apply_scissor_test(vgl_statemachine& sm);

// Stops limiting the scissor test to the masks' bounds (outside recording): before a mask is
// written, and before a static sequence recorded without them is replayed.
void vgl_drop_mask_scissor(vgl_statemachine& sm);

// Records the viewport pixels that the shape's outline, the first `count` vertices, covers.
void vgl_bound_mask_shape(vgl_statemachine& sm, vgl_mask_shape& shape, const vgl_vertex* vertices,
                          std::int32_t count);

// True when the pixel (viewport pixels, rounded to the nearest integer) lies in the
// innermost scissor rectangle, edges included, or when no scissor is active.
bool vgl_pixel_point_is_inside_scissors(const vgl_statemachine& sm, float px, float py);

#endif
