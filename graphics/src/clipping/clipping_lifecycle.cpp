// Clipping and mask state at initialisation and at each frame. Masks must be redefined and
// reactivated every frame: the reset keeps the active word and the enabled flags only.

#include "clipping/clipping_internal.h"
#include "context/area_lifecycle.h"
#include "gl/gl_table.h"

namespace {

void disable_clip_planes(vgl_statemachine& sm) {
  for (std::size_t i = 0; i < kVglClipPlaneCount; ++i) {
    sm.clipping.plane_states[i] = kVglPlaneUndefined;
    vgl_gl.Disable(GL_CLIP_PLANE0 + static_cast<GLenum>(i));
  }
}

}  // namespace

void vgl_init_clipping(vgl_statemachine& sm) {
  vgl_clipping_state& clip = sm.clipping;
  clip.allocated_ids = 0;
  clip.active_ids = 0;
  clip.clip_boxes = {};
  clip.mask_shapes = {};
  clip.clip_box_bounds = {};
  clip.plane_states = {};
  for (std::size_t i = 0; i < kVglClipPlaneCount; ++i) {
    clip.plane_names[i] = GL_CLIP_PLANE0 + static_cast<std::uint32_t>(i);
  }
  vgl_gl.StencilMask(0xFF);
  vgl_gl.ClearStencil(0);
  vgl_gl.Clear(GL_STENCIL_BUFFER_BIT);
  vgl_gl.StencilMask(0);
  clip.stencil_written = 0;
  clip.stencil_bits_maybe_set = ~0u;  // known clear only from a vglClearFrame on
}

void vgl_reset_clipping(vgl_statemachine& sm) {
  vgl_clipping_state& clip = sm.clipping;
  for (vgl_mask_shape& shape : clip.mask_shapes) {
    shape.defined = 0;
  }
  for (vgl_clip_box& box : clip.clip_boxes) {
    box.defined = 0;
  }
  clip.allocated_ids = 0;
  for (vgl_clip_box_bounds& bounds : clip.clip_box_bounds) {
    bounds.mode = 0;
  }
  clip.scissor_depth = 0;
  clip.scissors = {};
  clip.mask_scissor_applied = 0;  // the reset turns GL's scissor test off
  // The window may have been resized or drawn into since: its stencil buffer is unknown
  // until vglClearFrame clears it.
  clip.stencil_bits_maybe_set = ~0u;
  disable_clip_planes(sm);
}

void vgl_note_stencil_cleared(vgl_statemachine& sm) { sm.clipping.stencil_bits_maybe_set = 0; }
