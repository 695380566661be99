// Crowns: the part of a ring between two radii and two angles, filled as a triangle strip
// or outlined as a loop (two loops for a whole ring).

#include <algorithm>
#include <array>
#include <cmath>

#include "arcs/arc_internal.h"
#include "lines/line_rendering.h"
#include "math/near_zero.h"
#include "vgl/appearance.h"
#include "vgl/arcs.h"
#include "vgl/errors.h"
#include "vgl/math.h"
#include "vgl/primitives.h"

namespace {

// A full ring at the finest step (3.4 degrees) has 106 steps.
constexpr std::size_t kMaxCrownSteps = 128;

// One crown, described once per call.
struct vgl_crown {
  float outer_radius;
  // Always radius - width. Width equal to the radius goes to a sector before a crown is described,
  // and width above it is refused, so this is the hole's radius.
  float inner_radius;
  float sweep;
  std::uint8_t direction;
  float cx;
  float cy;
  float start_angle;
  float end_angle;
  // Signed degrees between successive unit vectors, negative for direction 1; 0 when the sweep is
  // too small to divide.
  float step_angle;
  // Kept in 1 .. kMaxCrownSteps, so the unit array is never indexed past its end.
  std::int32_t step_count;
  std::array<vgl_point, kMaxCrownSteps> unit;  // direction of each step k = 0 .. count - 1
  // Computed straight from end_angle, so the closing vertices sit exactly on the end angle instead
  // of carrying the recurrence's accumulated rounding.
  vgl_point end_unit;

  // A full ring is outlined as two separate loops, and its strip closes on unit[0] instead of
  // end_unit.
  bool full() const { return vgluFloatIsEqual(sweep, 360.0f) != 0; }
  vgl_point outer(vgl_point u) const { return {cx + outer_radius * u.x, cy + outer_radius * u.y}; }
  vgl_point inner(vgl_point u) const { return {cx + inner_radius * u.x, cy + inner_radius * u.y}; }
};

void vertex(vgl_point p) { vglVertex2f(p.x, p.y); }
void shape_vertex(vgl_point p) { vexVertex2f(p.x, p.y); }

vgl_crown describe_crown(const vgl_statemachine& sm, float x, float y, float radius, float inner_dx,
                         float inner_dy, float width, std::uint8_t direction, float sweep) {
  vgl_crown c{};
  c.outer_radius = radius;
  c.inner_radius = radius - width;
  c.sweep = sweep;
  c.direction = direction;
  c.cx = x;
  c.cy = y;
  const float r = vgl_length_pixels(sm.transform, radius);
  const vgl_arc_steps steps = vgl_arc_step_count(r, sweep);
  const float sign = direction == 1 ? -1.0f : 1.0f;
  const float ratio = sweep / steps.step;
  // sweep / ratio is steps.step, so this is the step size with the direction's sign; for example a
  // 3.4 degree step gives -3.4 for direction 1.
  c.step_angle = vgl_near_zero(ratio) ? 0.0f : sign * (sweep / ratio);
  c.step_count = std::clamp<std::int32_t>(steps.count, 1, static_cast<std::int32_t>(kMaxCrownSteps));
  // The start angle is recovered from the inner start offset the caller passed, measured against
  // the inner radius.
  c.start_angle = vgl_arc_angle_of(inner_dx, inner_dy, c.inner_radius);
  c.end_angle = c.start_angle + sign * sweep;
  // Unit vectors by the rotation recurrence.
  vgl_point u{};
  mth_cos_sin_degree(c.start_angle, &u.x, &u.y);
  float dc = 0.0f;
  float ds = 0.0f;
  mth_cos_sin_degree(c.step_angle, &dc, &ds);
  // Each unit is the previous one rotated by step_angle (cosine and sine multiplied in), so
  // unit[k] points at start + k * step_angle; for example start 0, step 30 and count 3 give 0, 30
  // and 60.
  for (std::int32_t k = 0; k < c.step_count; ++k) {
    c.unit[static_cast<std::size_t>(k)] = u;
    u = {u.x * dc - u.y * ds, u.y * dc + u.x * ds};
  }
  mth_cos_sin_degree(c.end_angle, &c.end_unit.x, &c.end_unit.y);
  return c;
}

// For a partial crown: inner start, then the outer arc, then outer end, inner end, and the inner
// arc backwards. The loop's closing edge is the radial edge at the start.
void draw_outline_crown(const vgl_crown& c) {
  const auto unit = [&c](std::int32_t k) { return c.unit[static_cast<std::size_t>(k)]; };
  vglBegin(VGL_LINE_LOOP);
  if (!c.full()) {
    vertex(c.inner(unit(0)));
  }
  vertex(c.outer(unit(0)));
  for (std::int32_t k = 1; k < c.step_count; ++k) {
    vertex(c.outer(unit(k)));
  }
  if (c.full()) {
    vglEnd();  // the outer circle is closed; the inner one is a loop of its own
    vglBegin(VGL_LINE_LOOP);
  } else {
    vertex(c.outer(c.end_unit));
  }
  vertex(c.inner(c.end_unit));
  for (std::int32_t k = c.step_count - 1; k >= 1; --k) {
    vertex(c.inner(unit(k)));
  }
  vglEnd();
}

void draw_filled_crown(vgl_statemachine& sm, const vgl_crown& c) {
  const vgl_appearance_state& a = sm.appearance;
  // Only opaque, untextured fills with polygon smoothing on get the outline drawn under the strip
  // to soften its edge.
  const bool smooth_edge = a.transparency == 255 && a.polygon_smooth != 0 && a.texture_enabled == 0;
  // Paired with the leave call at the end; the backup restores the smoothing state the caller had.
  const vgl_outline_smoothing_backup saved = vgl_enter_outline_smoothing(sm, true);
  if (smooth_edge) {
    draw_outline_crown(c);
  }
  vglBegin(VGL_TRIANGLE_STRIP);
  // Inner and outer vertices alternate, so each step adds two triangles of the band; count + 1
  // pairs in all with the closing pair.
  for (std::int32_t k = 0; k < c.step_count; ++k) {
    const vgl_point u = c.unit[static_cast<std::size_t>(k)];
    shape_vertex(c.inner(u));
    shape_vertex(c.outer(u));
  }
  const vgl_point last = c.full() ? c.unit[0] : c.end_unit;
  shape_vertex(c.inner(last));
  shape_vertex(c.outer(last));
  vglEnd();
  vgl_leave_outline_smoothing(sm, saved);
}

bool crown_refused(float x, float y, float radius, float width, std::uint8_t direction, std::uint8_t type) {
  // !(width > 0) also refuses a NaN width; the angles are not checked here.
  return vgl_primitive_open() || !(width > 0.0f) || width > radius || direction > 1 ||
         type > VGLU_CROWN_OUTLINE || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius);
}

}  // namespace

extern "C" void vgluCrown2f(float x, float y, float radius, float width, float start_angle, float end_angle,
                            std::uint8_t direction, std::uint8_t type) {
  if (!vgl_has_context()) {
    return;
  }
  if (crown_refused(x, y, radius, width, direction, type)) {
    vexSetError(VGL_ERR_CROWN, 0);
    return;
  }
  // With no hole left, the shape is a sector of the same kind, filled or outlined.
  if (vgluFloatIsEqual(width, radius)) {
    const std::uint8_t sector_type = type == VGLU_CROWN_FILLED ? VGLU_SECTOR_FILLED : VGLU_SECTOR_OUTLINE;
    vgluArcSector2f(x, y, radius, start_angle, end_angle, direction, sector_type);
    return;
  }
  vgl_statemachine& sm = vgl_state();
  float c = 0.0f;
  float s = 0.0f;
  mth_cos_sin_degree(start_angle, &c, &s);
  // The inner start point's offset from the centre, taken along start_angle.
  const float inner = std::fabs(radius) < vgl_near_zero_limit ? 0.0f : radius - width;
  const float radius_pixels = vgl_length_pixels(sm.transform, radius);
  // At one pixel or less, a dot is drawn instead of a ring.
  if (radius_pixels <= 1.0f) {
    vgl_draw_arc_dot(sm, x, y, radius_pixels);
    return;
  }
  const float sweep =
      direction == 0 ? vgluModuloAngle(end_angle - start_angle) : vgluModuloAngle(start_angle - end_angle);
  // Equal start and end angles draw nothing.
  if (vgluFloatIsEqual(sweep, 0.0f)) {
    return;
  }
  // These flags are set only while this crown is drawn and are reset to 0 after either drawing
  // path.
  sm.arcs.full_circle = vgluFloatIsEqual(sweep, 360.0f);
  sm.arcs.crown = 1;
  const vgl_crown crown = describe_crown(sm, x, y, radius, inner * c, inner * s, width, direction, sweep);
  if (type == VGLU_CROWN_OUTLINE) {
    draw_outline_crown(crown);
  } else {
    draw_filled_crown(sm, crown);
  }
  sm.arcs.crown = 0;
  sm.arcs.full_circle = 0;
}
