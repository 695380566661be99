// Mask identifiers: allocation, freeing and the active word that switches masks and clip
// planes on and off together.

#include <array>
#include <cstdint>

#include "clipping/clipping_internal.h"
#include "gl/gl_table.h"
#include "vgl/clipping.h"
#include "vgl/errors.h"

namespace {

// Masks an out-of-range word in vglFreeMaskID so that the rest of the call works on the remaining
// bits.
constexpr std::uint32_t kValidIdBits = VGL_MASK_ID_LIMIT - 1;

// One identifier bit per clip plane; index n also selects plane_states[n] and plane_names[n]. The
// assert ties the ends of the table to the public first and last plane ids.
constexpr std::array<std::uint32_t, kVglClipPlaneCount> kPlaneIds = {16, 32, 64, 128, 256, 512};
static_assert(kPlaneIds.front() == VGL_CLIP_PLANE_ID_FIRST && kPlaneIds.back() == VGL_CLIP_PLANE_ID_LAST);

// The first of `ids` not yet allocated, marked allocated; 0 when all are taken.
template <std::size_t N>
std::uint32_t take_first_free(vgl_clipping_state& clip, const std::array<std::uint32_t, N>& ids) {
  // The array order decides the choice; for example with 16 and 32 taken, a plane request returns
  // 64.
  for (std::uint32_t id : ids) {
    if ((clip.allocated_ids & id) == 0) {
      clip.allocated_ids |= id;
      return id;
    }
  }
  return 0;
}

// Undefined planes cannot be enabled and report an error. Defined ones are enabled in GL, and
// enabled ones need no call. Switching off keeps the definition, so the plane can be enabled again
// later.
void set_plane(vgl_clipping_state& clip, std::size_t n, bool on) {
  std::uint8_t& state = clip.plane_states[n];
  if (on) {
    if (state == kVglPlaneUndefined) {
      vexSetError(VGL_ERR_ACTIVE_MASKS, static_cast<std::int32_t>(kPlaneIds[n]));
    } else if (state == kVglPlaneDefined) {
      vgl_gl.Enable(clip.plane_names[n]);
      state = kVglPlaneEnabled;
    }
  } else if (state == kVglPlaneEnabled) {
    vgl_gl.Disable(clip.plane_names[n]);
    state = kVglPlaneDefined;
  }
}

// A mask that is switched on without a definition stays off, with the error recorded.
void set_mask(std::uint8_t& enabled, std::uint8_t defined, std::uint32_t id, bool on) {
  if (!on) {
    enabled = 0;
    return;
  }
  if (defined == 0) {
    vexSetError(VGL_ERR_ACTIVE_MASKS, static_cast<std::int32_t>(id));
    enabled = 0;
    return;
  }
  enabled = 1;
}

// Each plane and mask follows its own bit of the word, independently of the others.
void apply_active_word(vgl_clipping_state& clip, std::uint32_t m) {
  for (std::size_t n = 0; n < kPlaneIds.size(); ++n) {
    set_plane(clip, n, (m & kPlaneIds[n]) != 0);
  }
  vgl_mask_shape& shape1 = clip.mask_shapes[0];
  vgl_mask_shape& shape2 = clip.mask_shapes[1];
  vgl_clip_box& box1 = clip.clip_boxes[0];
  vgl_clip_box& box2 = clip.clip_boxes[1];
  set_mask(shape1.enabled, shape1.defined, VGL_MASK_SHAPE_1_ID, (m & VGL_MASK_SHAPE_1_ID) != 0);
  set_mask(shape2.enabled, shape2.defined, VGL_MASK_SHAPE_2_ID, (m & VGL_MASK_SHAPE_2_ID) != 0);
  set_mask(box1.enabled, box1.defined, VGL_CLIP_BOX_1, (m & VGL_CLIP_BOX_1) != 0);
  set_mask(box2.enabled, box2.defined, VGL_CLIP_BOX_2, (m & VGL_CLIP_BOX_2) != 0);
}

}  // namespace

// Running out of ids returns 0 without an error; only an unknown kind records one.
extern "C" std::uint32_t vglAllocateMaskID(std::int32_t kind) {
  if (!vgl_has_context()) {
    return 0;
  }
  vgl_clipping_state& clip = vgl_state().clipping;
  switch (kind) {
    case VGL_MASK_KIND_CLIP_PLANE:
      return take_first_free(clip, kPlaneIds);
    case VGL_MASK_KIND_CLIP_BOX:
      return take_first_free(clip, std::array<std::uint32_t, 2>{VGL_CLIP_BOX_1, VGL_CLIP_BOX_2});
    case VGL_MASK_KIND_SHAPE:
      return take_first_free(clip, std::array<std::uint32_t, 2>{VGL_MASK_SHAPE_1_ID, VGL_MASK_SHAPE_2_ID});
    default:
      vexSetError(VGL_ERR_ALLOCATE_MASK_ID, 0);
      return 0;
  }
}

extern "C" void vglFreeMaskID(std::uint32_t identifiers) {
  if (!vgl_has_context()) {
    return;
  }
  // An out-of-range word is reported, but the call still frees its valid bits.
  if (identifiers >= VGL_MASK_ID_LIMIT) {
    vexSetError(VGL_ERR_FREE_MASK_ID, static_cast<std::int32_t>(identifiers));
    identifiers &= kValidIdBits;
  }
  vgl_clipping_state& clip = vgl_state().clipping;
  clip.allocated_ids &= ~identifiers;
  // Freed masks lose both their flags, so a later allocation of the same id starts undefined.
  const auto forget = [identifiers](std::uint32_t id, std::uint8_t& enabled, std::uint8_t& defined) {
    if ((identifiers & id) != 0) {
      enabled = 0;
      defined = 0;
    }
  };
  forget(VGL_MASK_SHAPE_1_ID, clip.mask_shapes[0].enabled, clip.mask_shapes[0].defined);
  forget(VGL_MASK_SHAPE_2_ID, clip.mask_shapes[1].enabled, clip.mask_shapes[1].defined);
  forget(VGL_CLIP_BOX_1, clip.clip_boxes[0].enabled, clip.clip_boxes[0].defined);
  forget(VGL_CLIP_BOX_2, clip.clip_boxes[1].enabled, clip.clip_boxes[1].defined);
  // The active word becomes every id still allocated, which switches the freed ones off and also
  // turns off any planes they name.
  vglSetActiveMasks(clip.allocated_ids);
}

extern "C" void vglSetActiveMasks(std::uint32_t identifiers) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  vgl_clipping_state& clip = sm.clipping;
  // An out-of-range word is reported but still stored and applied; its high bits match none of the
  // tested ids.
  if (identifiers >= VGL_MASK_ID_LIMIT) {
    vexSetError(VGL_ERR_ACTIVE_MASKS, static_cast<std::int32_t>(identifiers));
  }
  if (identifiers == clip.active_ids && clip.stencil_written == 0 && clip.plane_defined == 0) {
    return;  // nothing changed and no mask was defined since
  }
  // The same word is applied again after a definition: masks and planes redefined in a new
  // frame (the reset keeps the word) take effect without a change of the word.
  clip.active_ids = identifiers;
  apply_active_word(clip, identifiers);
  // Must follow apply_active_word, because the comparison is built from the enabled flags just
  // set.
  vgl_rebuild_stencil_comparison(sm);
  // Clearing both flags lets the next call with the same word return early.
  clip.stencil_written = 0;
  clip.plane_defined = 0;
}

extern "C" std::uint32_t vglGetActiveMasks(void) {
  // Without a context, no masks are reported as active.
  return vgl_has_context() ? vgl_state().clipping.active_ids : 0;
}
