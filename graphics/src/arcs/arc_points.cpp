// The arc point generator: points spaced by the radius in pixels, produced by rotating a unit
// vector (no trigonometry per point), and the routing of an arc into the open primitive.

#include <algorithm>
#include <cmath>

#include "arcs/arc_internal.h"
#include "harrow/flavour.h"
#include "transform/transform_internal.h"
#include "vgl/appearance.h"
#include "vgl/arcs.h"
#include "vgl/math.h"
#include "vgl/primitives.h"

namespace {

constexpr float kMinimumArcDistance = 0.1f;   // pixels
constexpr float kSmallRadiusForSkip = 15.0f;  // pixels
constexpr float kSkipAngleLimit = 110.0f;
constexpr float kStepRatioLimit = 0.0001f;
constexpr float kSamePointTolerance = 0.0001f;

float direction_sign(std::uint8_t direction) { return direction == 1 ? -1.0f : 1.0f; }

// Distance from the centre to the start point in pixels, averaged over both axes.
float arc_distance_pixels(const vgl_transform_state& t, const vgl_arc& arc) {
  const float d = mth_norm(arc.cx, arc.cy, arc.sx, arc.sy);
  return std::max(vgl_arc_radius_pixels(t, d, d), kMinimumArcDistance);
}

// Rotating unit vector of the recurrence.
struct rotor {
  float c;
  float s;
  float dc;
  float ds;

  void advance() {
    const float c_next = c * dc - s * ds;
    s = s * dc + c * ds;
    c = c_next;
  }
};

rotor start_rotor(float a0, float increment) {
  rotor r{};
  mth_cos_sin_degree(a0, &r.c, &r.s);
  mth_cos_sin_degree(increment, &r.dc, &r.ds);
  return r;
}

// The plug-in leaves out an arc's end point that the closing of the loop reaches anyway.
bool end_point_left_out(const vgl_vertex_state& v, float x, float y) {
  const vgl_vertex first = v.first_vertex;
  return harrow::kPluginBuild && v.loop_pending != 0 && std::fabs(first.x - x) < kSamePointTolerance &&
         std::fabs(first.y - y) < kSamePointTolerance;
}

// Where an arc of a dashed path starts: the path must already have reached its start point.
void bring_dash_path_to(vgl_vertex_state& v, float x, float y) {
  if (v.dash_mode != vgl_dash_mode::kPathNext) {
    vexVertex2f(x, y);  // starts the path
  } else if (v.previous_vertex.x != x || v.previous_vertex.y != y) {
    vexVertex2f(x, y);  // dashes up to the arc's start
  }
}

// Inside VGL_LINES (a plain one, or a dashed strip or loop already cut into dashes).
void arc_in_segment_list(vgl_statemachine& sm, const vgl_arc& arc) {
  vgl_vertex_state& v = sm.vertices;
  vgl_appearance_state& a = sm.appearance;
  if (a.stipple_active != 0) {
    const bool dash_path =
        v.dash_mode == vgl_dash_mode::kPathStart || v.dash_mode == vgl_dash_mode::kPathNext;
    if (dash_path) {
      bring_dash_path_to(v, arc.sx, arc.sy);
    }
    // The arc lays its own dashes, collected as they come.
    a.stipple_active = 0;
    v.dash_mode = vgl_dash_mode::kCollect;
    const vgl_point end = vgl_stippled_arc(sm, arc);
    a.stipple_active = 1;
    // A dashed path goes on from the arc's end with the phase the arc left; in a plain
    // segment list the arc took the place of one segment, so the next vertex starts a pair.
    v.dash_mode = dash_path ? vgl_dash_mode::kPathNext : vgl_dash_mode::kPairStart;
    v.previous_vertex = {end.x, end.y};
    return;
  }
  // The segments so far are drawn, the arc as a strip of its own, then the list goes on.
  vglEnd();
  vglBegin(VGL_LINE_STRIP);
  vgl_simple_arc(sm, arc, false);
  vglEnd();
  vglBegin(VGL_LINES);
}

// Inside a strip or loop that no vertex has turned into dashes yet.
void arc_in_strip_or_loop(vgl_statemachine& sm, const vgl_arc& arc, const vgl_arc& dashed_arc) {
  vgl_vertex_state& v = sm.vertices;
  vgl_appearance_state& a = sm.appearance;
  if (a.stipple_active == 0) {
    vgl_simple_arc(sm, arc, false);
    return;
  }
  if (!arc.whole_line) {
    v.first_vertex = {arc.sx, arc.sy};  // a loop closes back to the arc's start
  }
  const std::uint8_t loop_pending = v.loop_pending;
  v.loop_pending = 0;
  a.stipple_active = 0;
  v.current_primitive = VGL_LINES;
  v.line_kind = kVglLineKindSegments;
  v.dash_mode = vgl_dash_mode::kCollect;  // the arc lays its own dashes
  const vgl_point end = vgl_stippled_arc(sm, dashed_arc);
  a.stipple_active = 1;
  v.loop_pending = loop_pending;
  v.dash_mode = vgl_dash_mode::kPathStart;
  if (arc.sweep < 360.0f) {
    // Following vertices continue the dashes from the arc's end.
    v.previous_vertex = {end.x, end.y};
    v.dash_mode = vgl_dash_mode::kPathNext;
  }
}

}  // namespace

vgl_arc_steps vgl_arc_step_count(float radius_pixels, float sweep) {
  vgl_arc_step_row row = kVglArcStepTable.back();
  for (const vgl_arc_step_row& candidate : kVglArcStepTable) {
    if (radius_pixels < candidate.radius_limit) {
      row = candidate;
      break;
    }
  }
  const float steps = sweep / row.step;
  if (row.radius_limit == kVglArcStepTable.front().radius_limit) {
    return {static_cast<std::int32_t>(std::floor(steps)) + 1, row.step};
  }
  return {static_cast<std::int32_t>(std::ceil(steps)), row.step};
}

float vgl_pixel_measure(const vgl_transform_state& t) {
  return (t.scale_x * t.pixel_size_x + t.scale_y * t.pixel_size_y) * 0.5f;
}

float vgl_length_pixels(const vgl_transform_state& t, float length) {
  return vgl_guarded_div(length, vgl_pixel_measure(t));
}

float vgl_arc_radius_pixels(const vgl_transform_state& t, float rx, float ry) {
  return (vgl_guarded_div(rx, t.scale_x * t.pixel_size_x) + vgl_guarded_div(ry, t.scale_y * t.pixel_size_y)) *
         0.5f;
}

float vgl_arc_angle_of(float dx, float dy, float rx) {
  return mth_move_in_good_quadrant(mth_acos_degree(std::fabs(dx), rx), dx, dy);
}

void vgl_simple_arc(vgl_statemachine& sm, const vgl_arc& arc, bool doubled) {
  const vgl_vertex_state& v = sm.vertices;
  const float r = vgl_arc_radius_pixels(sm.transform, arc.rx, arc.ry);
  const float sign = direction_sign(arc.direction);
  const float a0 = vgl_arc_angle_of(arc.sx - arc.cx, arc.sy - arc.cy, arc.rx);
  const float a1 = a0 + sign * arc.sweep;
  const vgl_arc_steps steps = vgl_arc_step_count(r, arc.sweep);
  const float ratio = arc.sweep / steps.step;
  const float increment = ratio > kStepRatioLimit ? sign * (arc.sweep / ratio) : 0.0f;

  const bool line_mode = v.drawing_mode == kVglDrawingModeLine;
  if (sm.arcs.arc_continuation == 0 || v.drawing_mode == kVglDrawingModeFill || doubled) {
    vexVertex2f(arc.sx, arc.sy);
  }
  // Small arcs of lines lose one intermediate point.
  const bool skip =
      r < kSmallRadiusForSkip && line_mode && std::fabs(a0) < kSkipAngleLimit && !arc.full_circle;
  const std::int32_t rotations = steps.count - (skip ? 2 : 1);
  rotor u = start_rotor(a0, increment);
  for (std::int32_t k = 0; k < rotations; ++k) {
    u.advance();
    const float x = arc.cx + arc.rx * u.c;
    const float y = arc.cy + arc.ry * u.s;
    vexVertex2f(x, y);
    if (doubled) {
      vexVertex2f(x, y);  // closes one GL line pair and opens the next
    }
  }
  if (arc.sweep >= 360.0f && v.loop_pending != 1) {
    vexVertex2f(arc.sx, arc.sy);
    return;
  }
  float c = 0.0f;
  float s = 0.0f;
  mth_cos_sin_degree(a1, &c, &s);
  const float x = arc.cx + arc.rx * c;
  const float y = arc.cy + arc.ry * s;
  if (!end_point_left_out(v, x, y)) {
    vexVertex2f(x, y);
  }
}

void vgl_emit_arc(vgl_statemachine& sm, const vgl_arc& requested) {
  if (!(requested.sweep > 0.0f)) {
    return;
  }
  vgl_arc arc = requested;
  arc.sweep = std::min(arc.sweep, 360.0f);
  vgl_arc dashed_arc = arc;
  const std::int32_t primitive = sm.vertices.current_primitive;
  if (arc.sweep >= 360.0f && primitive == VGL_LINE_LOOP) {
    // A dashed closed circle starts its pattern on the left.
    dashed_arc.sx = arc.cx - mth_norm(arc.cx, arc.cy, arc.sx, arc.sy);
    dashed_arc.sy = arc.cy;
  }
  if (arc_distance_pixels(sm.transform, arc) <= 1.0f) {
    vexVertex2f(arc.cx, arc.cy);
    vexVertex2f(arc.cx, arc.cy);
    return;
  }
  switch (primitive) {
    case VGL_LINES:
      arc_in_segment_list(sm, arc);
      break;
    case VGL_LINE_STRIP:
    case VGL_LINE_LOOP:
      arc_in_strip_or_loop(sm, arc, dashed_arc);
      break;
    default:
      vgl_simple_arc(sm, arc, false);
      break;
  }
}

extern "C" void vgluArcCircleLinePointsList2f(float cx, float cy, float sx, float sy, float rx, float ry,
                                              std::uint8_t direction, float sweep) {
  if (!vgl_has_context() || !vgl_primitive_open()) {
    return;
  }
  vgl_emit_arc(vgl_state(), {cx, cy, sx, sy, rx, ry, direction, sweep});
}
