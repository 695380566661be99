// Masks in the stencil buffer: each mask owns one stencil bit, written with colour writes
// off and glStencilMask limiting both the clear and the write to that bit, so that defining
// one mask never disturbs another. The stencil comparison combines the bits of the masks in
// effect.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "appearance/appearance_internal.h"
#include "clipping/clipping_internal.h"
#include "drawing/mask_switches.h"
#include "gl/gl_table.h"
#include "math/near_zero.h"
#include "vgl/appearance.h"
#include "vgl/clipping.h"
#include "vgl/errors.h"
#include "vgl/primitives.h"

namespace {

// Bounds-record modes read by the text-bounds code.
constexpr std::uint8_t kBoundsOutside = 1;
constexpr std::uint8_t kBoundsInside = 2;

struct stencil_test {
  bool enabled;
  GLenum function;
  GLint reference;
  GLuint mask;
  bool needs_box_union;  // bit 16 must first be filled with the union of the boxes
};

constexpr std::array<std::uint32_t, 2> kBoxBits = {kVglStencilBitBox1, kVglStencilBitBox2};

// The box as a fan from its own small buffer, so that an open primitive's vertices survive.
void draw_box_fan(vgl_statemachine& sm, const vgl_clip_box& box) {
  std::array<vgl_vertex, 4>& fan = sm.clipping.box_fan;
  fan = {vgl_vertex{box.x1, box.y1}, {box.x1, box.y2}, {box.x2, box.y2}, {box.x2, box.y1}};
  vexDrawVertexArray(GL_TRIANGLE_FAN, static_cast<std::int32_t>(fan.size()), &fan[0].x);
}

void write_box_union(vgl_statemachine& sm) {
  vgl_start_stencil_write(sm, kVglStencilBitBoxUnion, 0);
  vgl_gl.PushMatrix();
  vgl_gl.StencilFunc(GL_ALWAYS, kVglAllStencilBits, kVglStencilBitBoxUnion);
  for (const vgl_clip_box& box : sm.clipping.clip_boxes) {
    vgl_gl.LoadMatrixf(box.matrix.data());
    draw_box_fan(sm, box);
  }
  vgl_gl.PopMatrix();
  vgl_finish_stencil_write();
}

constexpr std::uint32_t kShape1 = kVglStencilBitShape1;
constexpr std::uint32_t kShape2 = kVglStencilBitShape2;
constexpr std::uint32_t kBox1 = kVglStencilBitBox1;
constexpr std::uint32_t kBox2 = kVglStencilBitBox2;
constexpr std::uint32_t kBothShapes = kShape1 | kShape2;
constexpr std::uint32_t kBothBoxes = kBox1 | kBox2;

constexpr GLint reference_of(std::uint32_t bits) { return static_cast<GLint>(bits); }

// Both shapes and both boxes in effect, or one shape with both boxes: box 1 decides.
stencil_test three_mask_test(std::uint32_t e, bool box1_outside) {
  const std::uint32_t shapes = e & kBothShapes;
  const bool both_shapes = shapes == kBothShapes;
  const auto ge = static_cast<GLint>(e);
  if (box1_outside) {
    // Outside both boxes and in the shape, or in either shape.
    return both_shapes ? stencil_test{true, GL_LESS, reference_of(kBothBoxes), e, false}
                       : stencil_test{true, GL_LEQUAL, ge, e, false};
  }
  // Inside the union of the boxes and in the shape, or in either shape.
  if (both_shapes) {
    return {true, GL_LEQUAL, reference_of(kVglStencilBitBoxUnion | kBox2 | kShape1),
            kVglStencilBitBoxUnion | kBothShapes, true};
  }
  const std::uint32_t bits = shapes + kVglStencilBitBoxUnion;
  return {true, GL_LEQUAL, static_cast<GLint>(bits), bits, true};
}

stencil_test comparison_for(const vgl_clipping_state& clip) {
  const vgl_clip_box& box1 = clip.clip_boxes[0];
  const vgl_clip_box& box2 = clip.clip_boxes[1];
  const bool b1 = vgl_mask_in_effect(box1.enabled, box1.defined);
  const bool b2 = vgl_mask_in_effect(box2.enabled, box2.defined);
  std::uint32_t c = (b1 ? kVglStencilBitBox1 : 0) + (b2 ? kVglStencilBitBox2 : 0);
  if (b1 && b2 && box1.outside != box2.outside) {
    c = box1.outside != 0 ? kVglStencilBitBox1 : kVglStencilBitBox2;  // only the outside box counts
  }
  const bool s1 = vgl_mask_in_effect(clip.mask_shapes[0].enabled, clip.mask_shapes[0].defined);
  const bool s2 = vgl_mask_in_effect(clip.mask_shapes[1].enabled, clip.mask_shapes[1].defined);
  const std::uint32_t e = c + (s2 ? kVglStencilBitShape2 : 0) + (s1 ? kVglStencilBitShape1 : 0);
  const auto ge = static_cast<GLint>(e);
  switch (e) {
    case 0:
      return {false, GL_ALWAYS, 0, 0, false};
    case kShape1:
    case kShape2:
    case kBothShapes:
    case kBox1:
    case kBox2:
      return {true, GL_NOTEQUAL, 0, e, false};  // any of the masks
    case kBox1 | kShape1:
    case kBox1 | kShape2:
    case kBox2 | kShape1:
    case kBox2 | kShape2:
      return {true, GL_LEQUAL, ge, e, false};  // all of the masks
    case kBox1 | kBothShapes:
      return {true, GL_LESS, reference_of(kBox1), e, false};  // box 1 and either shape
    case kBox2 | kBothShapes:
      return {true, GL_LESS, reference_of(kBox2), e, false};  // box 2 and either shape
    case kBothBoxes:
      // Two outside boxes: outside both; two inside boxes: their union.
      return box1.outside != 0 ? stencil_test{true, GL_EQUAL, kVglAllStencilBits, e, false}
                               : stencil_test{true, GL_NOTEQUAL, 0, e, false};
    default:
      return three_mask_test(e, box1.outside != 0);
  }
}

bool clip_box_refused(std::int32_t box, std::uint8_t outside, float x1, float y1, float x2, float y2) {
  return vgl_primitive_open() || (box != 1 && box != 2) || outside > 1 ||
         !(std::fabs(x2 - x1) > vgl_near_zero_limit) || !(std::fabs(y2 - y1) > vgl_near_zero_limit);
}

// Bounds of the pixels the stencil comparison can pass, when mask shapes alone decide it: one
// shape, or either of two.
bool masks_bound(const vgl_clipping_state& clip, vgl_scissor_rect& bounds) {
  const auto in_effect = [](const auto& mask) { return vgl_mask_in_effect(mask.enabled, mask.defined); };
  if (in_effect(clip.clip_boxes[0]) || in_effect(clip.clip_boxes[1])) {
    return false;
  }
  bool any = false;
  for (const vgl_mask_shape& shape : clip.mask_shapes) {
    if (!in_effect(shape)) {
      continue;
    }
    if (shape.bounded == 0) {
      return false;
    }
    const vgl_scissor_rect& r = shape.pixel_bounds;
    if (!any) {
      bounds = r;
    } else {
      const std::int64_t x2 =
          std::max<std::int64_t>(std::int64_t{bounds.x} + bounds.width, std::int64_t{r.x} + r.width);
      const std::int64_t y2 =
          std::max<std::int64_t>(std::int64_t{bounds.y} + bounds.height, std::int64_t{r.y} + r.height);
      bounds.x = std::min(bounds.x, r.x);
      bounds.y = std::min(bounds.y, r.y);
      bounds.width = static_cast<std::int32_t>(x2 - bounds.x);
      bounds.height = static_cast<std::int32_t>(y2 - bounds.y);
    }
    any = true;
  }
  return any;
}

// Limits the scissor test to the masks' bounds while they alone decide what is drawn, and
// gives the scissor test back to the scissors when they stop.
void update_mask_scissor(vgl_statemachine& sm, bool stencil_test_on) {
  vgl_clipping_state& clip = sm.clipping;
  if (vgl_recording_static_sequence(sm)) {
    return;  // the list is replayed without the masks' bounds
  }
  vgl_scissor_rect bounds{};
  const bool bounded = stencil_test_on && !vgl_masks_without_scissor && masks_bound(clip, bounds);
  if (!bounded && clip.mask_scissor_applied == 0) {
    return;
  }
  clip.mask_scissor_applied = bounded ? 1 : 0;
  clip.mask_bounds = bounds;
  vgl_apply_scissor_test(sm);
}

}  // namespace

bool vgl_masks_always_clear_stencil = false;
bool vgl_masks_without_scissor = false;

void vgl_start_stencil_write(vgl_statemachine& sm, std::uint32_t bit, std::int32_t clear_value) {
  std::uint32_t& maybe_set = sm.clipping.stencil_bits_maybe_set;
  // A sequence being recorded runs later, on whatever the stencil buffer then holds.
  const bool recording = vgl_recording_static_sequence(sm);
  const bool known_clear = clear_value == 0 && (maybe_set & bit) == 0 && !recording;
  vgl_drop_mask_scissor(sm);  // the write itself covers its whole shape, or clears the window
  vexEnable(GL_STENCIL_TEST);
  vgl_gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  vgl_gl.StencilMask(bit);
  vgl_gl.StencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
  if (!known_clear || vgl_masks_always_clear_stencil) {
    vgl_gl.ClearStencil(clear_value);
    vgl_gl.Clear(GL_STENCIL_BUFFER_BIT);
  }
  if (!recording) {
    maybe_set |= bit;
  }
}

void vgl_finish_stencil_write() {
  vgl_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  vgl_gl.StencilMask(0);
}

void vgl_drop_mask_scissor(vgl_statemachine& sm) {
  if (sm.clipping.mask_scissor_applied != 0 && !vgl_recording_static_sequence(sm)) {
    sm.clipping.mask_scissor_applied = 0;
    vgl_apply_scissor_test(sm);
  }
}

void vgl_rebuild_stencil_comparison(vgl_statemachine& sm) {
  const stencil_test test = comparison_for(sm.clipping);
  if (!test.enabled) {
    vexDisable(GL_STENCIL_TEST);
    update_mask_scissor(sm, false);
    return;
  }
  if (test.needs_box_union) {
    write_box_union(sm);
  }
  vexEnable(GL_STENCIL_TEST);
  vgl_gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  vgl_gl.StencilFunc(test.function, test.reference, test.mask);
  update_mask_scissor(sm, true);
}

extern "C" void vglClipBox(std::int32_t box, std::uint8_t outside, float x1, float y1, float x2, float y2) {
  if (!vgl_has_context()) {
    return;
  }
  if (clip_box_refused(box, outside, x1, y1, x2, y2)) {
    vexSetError(VGL_ERR_CLIP_BOX, box);
    return;
  }
  vgl_statemachine& sm = vgl_state();
  const auto index = static_cast<std::size_t>(box - 1);
  vgl_clip_box& record = sm.clipping.clip_boxes[index];
  if (vgl_mask_in_effect(record.enabled, record.defined)) {
    return;  // a box in effect cannot be redefined
  }
  record.x1 = x1;
  record.y1 = y1;
  record.x2 = x2;
  record.y2 = y2;
  record.outside = outside;
  record.defined = 1;
  record.matrix = sm.transform.matrix;

  const std::uint32_t bit = kBoxBits[index];
  vgl_clip_box_bounds& bounds = sm.clipping.clip_box_bounds[index];
  GLint reference = 0;
  if (outside != 0) {
    vgl_start_stencil_write(sm, bit, kVglAllStencilBits);  // the bit ends up set outside the box
    bounds.mode = kBoundsOutside;
  } else {
    vgl_start_stencil_write(sm, bit, 0);  // the bit ends up set inside the box
    reference = kVglAllStencilBits;
    bounds.mode = kBoundsInside;
  }
  vgl_gl.StencilFunc(GL_ALWAYS, reference, bit);
  bounds.x1 = x1;
  bounds.y1 = y1;
  bounds.x2 = x2;
  bounds.y2 = y2;
  vgl_gl.PushMatrix();
  vgl_gl.LoadMatrixf(record.matrix.data());
  draw_box_fan(sm, record);
  vgl_gl.PopMatrix();
  vgl_finish_stencil_write();
  vgl_rebuild_stencil_comparison(sm);
  sm.clipping.stencil_written = 1;
}
