// Nested scissor rectangles in viewport pixels; each level is limited to the one enclosing
// it, the outermost to the viewport.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "appearance/appearance_internal.h"
#include "clipping/clipping_internal.h"
#include "gl/gl_table.h"
#include "transform/transform_internal.h"
#include "vgl/appearance.h"
#include "vgl/clipping.h"
#include "vgl/errors.h"
#include "vgl/math.h"
#include "vgl/transform.h"

// The stack depth published to callers must equal the internal array size, because vglBeginScissor
// refuses a push once kVglScissorStackDepth levels are in use.
static_assert(VGL_SCISSOR_STACK_DEPTH == kVglScissorStackDepth);

namespace {

// Signed extents along pixel x and y. A negative one means the rectangle runs from its origin
// towards smaller pixel coordinates.
struct extent {
  float x;
  float y;
};

// The rectangle's extents along the pixel axes after the accumulated rotation; only
// multiples of 90 degrees are taken into account.
extent rotated_extent(float rotation, float width, float height) {
  // Any angle that is not a multiple of 90 falls through to the unrotated extent. Example: at 90
  // degrees, width 10 and height 4 give {-4, 10}.
  const float r = vgluModuloAngle(rotation);
  if (vgluFloatIsEqual(r, 90.0f)) {
    return {-height, width};
  }
  if (vgluFloatIsEqual(r, 270.0f)) {
    return {height, -width};
  }
  if (vgluFloatIsEqual(r, 180.0f)) {
    return {-width, -height};
  }
  return {width, height};
}

// This is the rectangle a new scissor is limited to: the innermost pushed scissor or, with an
// empty stack, the viewport, whose size is twice the stored half sizes.
vgl_scissor_rect enclosing_rect(const vgl_statemachine& sm) {
  const vgl_clipping_state& clip = sm.clipping;
  if (clip.scissor_depth > 0) {
    return clip.scissors[clip.scissor_depth - 1];
  }
  const vgl_transform_state& t = sm.transform;
  return {static_cast<std::int32_t>(t.viewport_origin_x), static_cast<std::int32_t>(t.viewport_origin_y),
          static_cast<std::int32_t>(2.0f * t.half_viewport_width),
          static_cast<std::int32_t>(2.0f * t.half_viewport_height)};
}

// Truncation to int32 without overflow for far-off or undefined rectangles.
std::int32_t to_pixel(float v) {
  // Clamping keeps the float-to-int32 cast defined, since converting a float outside the int32
  // range is undefined behaviour. NaN would pass through clamp, so it maps to 0 first.
  constexpr float kLimit = 1.0e9f;
  if (std::isnan(v)) {
    return 0;
  }
  return static_cast<std::int32_t>(std::clamp(v, -kLimit, kLimit));
}

// The origin is the current matrix's translation (elements 12 and 13, in -1..1 units) mapped into
// viewport pixels. Taking the min of origin and origin plus extent, with the absolute extent,
// keeps width and height non-negative under any rotation. Example: ox 100 and ex -30 give x 70 and
// width 30.
vgl_scissor_rect pixel_rect(const vgl_transform_state& t, float width, float height) {
  const extent e = rotated_extent(t.rotation, width, height);
  const float ox = (t.matrix[12] + 1.0f) * t.half_viewport_width + t.viewport_origin_x;
  const float oy = (t.matrix[13] + 1.0f) * t.half_viewport_height + t.viewport_origin_y;
  const float ex = vgl_guarded_div(e.x, t.pixel_size_x);
  const float ey = vgl_guarded_div(e.y, t.pixel_size_y);
  return {to_pixel(std::min(ox, ox + ex)), to_pixel(std::min(oy, oy + ey)), to_pixel(std::fabs(ex)),
          to_pixel(std::fabs(ey))};
}

// One axis of the intersection: start and length, the length 0 when below 1.
void intersect_axis(std::int32_t& start, std::int32_t& length, std::int32_t outer_start,
                    std::int32_t outer_length) {
  // The end is computed in 64 bits so that start plus length cannot overflow. Example: start 10,
  // length 50 inside 0..40 gives start 10, length 30. Start 50, length 5 inside 0..40 gives
  // clipped -10, so length 0.
  const std::int64_t end =
      std::min<std::int64_t>(std::int64_t{start} + length, std::int64_t{outer_start} + outer_length);
  start = std::max(start, outer_start);
  const std::int64_t clipped = end - start;
  length = clipped < 1 ? 0 : static_cast<std::int32_t>(clipped);
}

void apply_scissor(const vgl_scissor_rect& r) { vgl_gl.Scissor(r.x, r.y, r.width, r.height); }

}  // namespace

// Mask bounds, when applied, are limited to the innermost scissor or the viewport. Otherwise the
// innermost scissor is used, and with neither the test is switched off. This runs whenever the
// mask bounds or the stack change.
void vgl_apply_scissor_test(vgl_statemachine& sm) {
  const vgl_clipping_state& clip = sm.clipping;
  if (clip.mask_scissor_applied != 0) {
    vgl_scissor_rect r = clip.mask_bounds;
    const vgl_scissor_rect outer = enclosing_rect(sm);
    intersect_axis(r.x, r.width, outer.x, outer.width);
    intersect_axis(r.y, r.height, outer.y, outer.height);
    apply_scissor(r);
    vexEnable(GL_SCISSOR_TEST);
  } else if (clip.scissor_depth > 0) {
    apply_scissor(clip.scissors[clip.scissor_depth - 1]);
    vexEnable(GL_SCISSOR_TEST);
  } else {
    vexDisable(GL_SCISSOR_TEST);
  }
}

extern "C" void vglBeginScissor(float width, float height) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  vgl_clipping_state& clip = sm.clipping;
  // A push beyond the limit is reported with the depth limit and leaves the stack unchanged.
  if (clip.scissor_depth >= kVglScissorStackDepth) {
    vexSetError(VGL_ERR_BEGIN_SCISSOR, static_cast<std::int32_t>(kVglScissorStackDepth));
    return;
  }
  vgl_scissor_rect r = pixel_rect(sm.transform, width, height);
  const vgl_scissor_rect outer = enclosing_rect(sm);
  intersect_axis(r.x, r.width, outer.x, outer.width);
  intersect_axis(r.y, r.height, outer.y, outer.height);
  // The rectangle is stored before the depth is raised, so enclosing_rect above still saw the
  // previous top.
  clip.scissors[clip.scissor_depth] = r;
  ++clip.scissor_depth;
  // While mask bounds narrow the scissor test, the new level must be combined with them rather
  // than applied alone.
  if (clip.mask_scissor_applied != 0 && !vgl_recording_static_sequence(sm)) {
    vgl_apply_scissor_test(sm);
    return;
  }
  apply_scissor(r);
  // Only the first level needs to enable the test; deeper levels find it already on.
  if (clip.scissor_depth == 1) {
    vexEnable(GL_SCISSOR_TEST);
  }
}

extern "C" void vglEndScissor(void) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  vgl_clipping_state& clip = sm.clipping;
  // An unmatched end is reported and changes nothing.
  if (clip.scissor_depth == 0) {
    vexSetError(VGL_ERR_END_SCISSOR, 0);
    return;
  }
  --clip.scissor_depth;
  if (clip.mask_scissor_applied != 0 && !vgl_recording_static_sequence(sm)) {
    vgl_apply_scissor_test(sm);
  } else if (clip.scissor_depth == 0) {
    vexDisable(GL_SCISSOR_TEST);
  } else {
    apply_scissor(clip.scissors[clip.scissor_depth - 1]);
  }
}

// Only the innermost rectangle is checked, because it is already limited to every enclosing one.
// Both edges are inclusive, so x equal to r.x + r.width counts as inside.
bool vgl_pixel_point_is_inside_scissors(const vgl_statemachine& sm, float px, float py) {
  const vgl_clipping_state& clip = sm.clipping;
  if (clip.scissor_depth == 0) {
    return true;
  }
  // Nearest integer, keeping the sign.
  const auto round = [](float v) {
    const std::int32_t magnitude = std::abs(mth_f_to_l(v));
    return v < 0.0f ? -magnitude : magnitude;
  };
  // The values are widened to 64 bits so the edge sums in the comparison cannot overflow.
  const std::int64_t x = round(px);
  const std::int64_t y = round(py);
  const vgl_scissor_rect& r = clip.scissors[clip.scissor_depth - 1];
  return r.x <= x && x <= std::int64_t{r.x} + r.width && r.y <= y && y <= std::int64_t{r.y} + r.height;
}

// The caller's coordinates go through the current transform to pixels before the test. Without a
// context the result is 0.
extern "C" vgl_boolean vglPointIsInsideScissors(float x, float y) {
  if (!vgl_has_context()) {
    return 0;
  }
  float px = 0.0f;
  float py = 0.0f;
  vglConvertPointToPixel(x, y, &px, &py);
  return vgl_pixel_point_is_inside_scissors(vgl_state(), px, py) ? 1 : 0;
}
