// Elliptic sectors and arcs, with a line through the centre standing in for a degenerate
// ellipse.

#include <cmath>

#include "appearance/appearance_internal.h"
#include "arcs/arc_internal.h"
#include "harrow/flavour.h"
#include "lines/line_rendering.h"
#include "transform/transform_internal.h"
#include "vgl/appearance.h"
#include "vgl/arcs.h"
#include "vgl/errors.h"
#include "vgl/math.h"
#include "vgl/primitives.h"

namespace {

constexpr float kNearlyFullTurn = 355.0f;

// Half-axes in pixels as the degenerate line measures them.
float half_axis_pixels_x(const vgl_transform_state& t, float rx) {
  return vgl_guarded_div(rx, t.scale_x * t.pixel_size_x * t.viewport_ratio_x);
}
float half_axis_pixels_y(const vgl_transform_state& t, float ry) {
  return vgl_guarded_div(ry, t.scale_y * t.pixel_size_y * t.viewport_ratio_y);
}

// The line through the centre: vertical of half-length ry, or horizontal of half-length rx.
// The plug-in draws it as the thin plain edge of a curved shape.
void draw_degenerate_line(vgl_statemachine& sm, float x, float y, float rx, float ry, bool vertical) {
  const vgl_transform_state& t = sm.transform;
  vgl_outline_smoothing_backup saved{};
  if constexpr (harrow::kPluginBuild) {
    saved = vgl_enter_outline_smoothing(sm, true);
  }
  vglBegin(VGL_LINES);
  if (vertical) {
    const float h = t.scale_y * t.pixel_size_y * t.viewport_ratio_y * ry;
    vglVertex2f(x, y - h);
    vglVertex2f(x, y + h);
  } else {
    const float h = t.scale_x * t.pixel_size_x * t.viewport_ratio_x * rx;
    vglVertex2f(x - h, y);
    vglVertex2f(x + h, y);
  }
  vglEnd();
  if constexpr (harrow::kPluginBuild) {
    vgl_leave_outline_smoothing(sm, saved);
  }
}

// The point of the ellipse in direction `angle` from the centre, and its parametric angle.
struct ellipse_point {
  vgl_point point;
  float parametric_angle;
};

ellipse_point point_in_direction(float x, float y, float rx, float ry, float angle) {
  float c = 0.0f;
  float s = 0.0f;
  mth_cos_sin_degree(angle, &c, &s);
  const float root = mth_sqrtf((ry * c) * (ry * c) + (rx * s) * (rx * s));
  const float rho = vgl_guarded_div(rx * ry, root);
  const vgl_point p = {x + rho * c, y + rho * s};
  return {p, vgl_arc_angle_of(p.x - x, p.y - y, rx)};
}

// The plug-in measures the half-axes in pixels first: a dot when both are at most one pixel,
// the line along the other axis when only one is. True when that settled the drawing.
bool drawn_as_small_ellipse(vgl_statemachine& sm, float x, float y, float rx, float ry) {
  if constexpr (!harrow::kPluginBuild) {
    return false;
  }
  const float rx_pixels = half_axis_pixels_x(sm.transform, rx);
  const float ry_pixels = half_axis_pixels_y(sm.transform, ry);
  const bool wide = rx_pixels > 1.0f;
  const bool tall = ry_pixels > 1.0f;
  if (wide && tall) {
    return false;
  }
  if (!wide && !tall) {
    vgl_draw_arc_dot(sm, x, y, (rx_pixels + ry_pixels) * 0.5f);
  } else {
    draw_degenerate_line(sm, x, y, rx, ry, tall);
  }
  return true;
}

}  // namespace

extern "C" void vgluArcEllipse2f(float x, float y, float rx, float ry, float start_angle, float end_angle,
                                 std::uint8_t direction, std::uint8_t type) {
  if (!vgl_has_context()) {
    return;
  }
  if (direction > 1 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(rx) || !std::isfinite(ry) ||
      std::isnan(start_angle) || std::isnan(end_angle)) {
    vexSetError(VGL_ERR_ARC_ELLIPSE, 0);
    return;
  }
  vgl_statemachine& sm = vgl_state();
  if (vgluFloatIsEqual(rx, 0.0f) || vgluFloatIsEqual(ry, 0.0f) || !vgl_arc_angle_in_range(start_angle) ||
      !vgl_arc_angle_in_range(end_angle)) {
    draw_degenerate_line(sm, x, y, rx, ry, vgluFloatIsEqual(rx, 0.0f) != 0);
    return;
  }
  if (rx < 0.0f || ry < 0.0f) {
    vexSetError(VGL_ERR_ARC_ELLIPSE, 0);
    return;
  }
  if (drawn_as_small_ellipse(sm, x, y, rx, ry)) {
    return;
  }
  const ellipse_point start = point_in_direction(x, y, rx, ry, start_angle);
  float phi_start = start.parametric_angle;
  float phi_end = point_in_direction(x, y, rx, ry, end_angle).parametric_angle;
  if (vgluModuloAngle(end_angle - start_angle) > kNearlyFullTurn) {
    phi_start = start_angle;
    phi_end = end_angle;
  }
  const float sweep =
      direction == 0 ? vgluModuloAngle(phi_end - phi_start) : vgluModuloAngle(phi_start - phi_end);
  sm.arcs.full_circle = vgluFloatIsEqual(sweep, 360.0f);
  sm.arcs.ellipse = 1;
  const vgl_arc arc = {x, y, start.point.x, start.point.y, rx, ry, direction, sweep};
  if (type == VGLU_ELLIPSE_FILLED) {
    vgl_draw_filled_arc_shape(sm, arc);
  } else {
    vgl_draw_arc_line(sm, arc);
  }
  sm.arcs.full_circle = 0;
  sm.arcs.ellipse = 0;
}
