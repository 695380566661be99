// Arc edges: vgluArcSegment makes the next edge of the open primitive a circular arc through
// its two end vertices; vglGetArcSegmentBounds measures such an edge without drawing it.

#include <algorithm>
#include <array>
#include <cmath>

#include "arcs/arc_hand_over.h"
#include "arcs/arc_internal.h"
#include "math/near_zero.h"
#include "vgl/arcs.h"
#include "vgl/errors.h"
#include "vgl/math.h"
#include "vgl/primitives.h"

namespace {

constexpr float kStraightAngleLimit = 2.0f;  // degrees: smaller arcs stay straight
constexpr float kFullTurn = 360.0f;

// Circle through both end points of the edge, subtending `angle` between them.
struct arc_edge {
  float chord;
  float radius;
  float cx;
  float cy;
};

arc_edge edge_circle(std::uint8_t direction, float angle, float x1, float y1, float x2, float y2) {
  arc_edge e{};
  e.chord = mth_norm(x1, y1, x2, y2);
  const float divisor = 2.0f * mth_cos_degree((180.0f - angle) * 0.5f);
  e.radius = vgl_guarded_div(e.chord, divisor);
  if (e.chord > vgl_near_zero_limit) {
    const float sign = direction == 1 ? -1.0f : 1.0f;
    const float h = mth_cos_degree(angle * 0.5f) * e.radius * sign;
    e.cx = (x1 + x2) * 0.5f - h * (y2 - y1) / e.chord;
    e.cy = (y1 + y2) * 0.5f + h * (x2 - x1) / e.chord;
  }
  return e;
}

// The angle of an arc edge is taken in (0, 360): beyond it the circle's radius changes sign
// and the arc ends where it starts, so the edge would vanish.
bool edge_angle_valid(float angle) { return angle > 0.0f && angle < kFullTurn; }

bool full_turn_or_none(float angle) {
  const float m = vgluModuloAngle(angle);
  return vgluFloatIsEqual(m, 0.0f) != 0 || vgluFloatIsEqual(m, kFullTurn) != 0;
}

// An angle in [0, 360).
float normalised(float angle) {
  const float a = vgluModuloAngle(angle);
  return a >= kFullTurn ? a - kFullTurn : a;
}

// Quadrant of an angle in [0, 360): 0 for [0, 90), ..., 3 for [270, 360).
std::int32_t angle_position(float angle) {
  return std::clamp(static_cast<std::int32_t>(angle / 90.0f), 0, 3);
}

// Which of the axis directions 0, 90, 180, 270 the arc from `start` to `end` passes.
std::array<bool, 4> axes_passed(float start, float end, std::uint8_t direction) {
  const std::int32_t qs = angle_position(start);
  const std::int32_t qe = angle_position(end);
  std::array<bool, 4> passed{};
  if (qs == qe) {
    const bool no_wrap = direction == 0 ? end >= start : end <= start;
    passed.fill(!no_wrap);
    return passed;
  }
  if (direction == 0) {
    for (std::int32_t q = qs; q != qe;) {  // counter-clockwise: the start of each next quadrant
      q = (q + 1) % 4;
      passed[static_cast<std::size_t>(q)] = true;
    }
  } else {
    for (std::int32_t q = qs; q != qe; q = (q + 3) % 4) {  // clockwise: the start of each quadrant left
      passed[static_cast<std::size_t>(q)] = true;
    }
  }
  return passed;
}

void store(float* out, float value) {
  if (out != nullptr) {
    *out = value;
  }
}

}  // namespace

void vgl_add_arc_segment(float x1, float y1, float x2, float y2) {
  vgl_statemachine& sm = vgl_state();
  const float angle = sm.arcs.segment_angle;
  const std::uint8_t direction = sm.arcs.segment_direction;
  const arc_edge e = edge_circle(direction, angle, x1, y1, x2, y2);
  if (!(e.chord > vgl_near_zero_limit)) {
    vglVertex2f(x2, y2);
    return;
  }
  sm.vertices.remember_previous_vertex = 0;
  vgl_emit_arc(sm, {e.cx, e.cy, x1, y1, e.radius, e.radius, direction, angle});
  sm.vertices.remember_previous_vertex = 1;
}

extern "C" void vgluArcSegment(std::uint8_t direction, float angle) {
  if (!vgl_has_context()) {
    return;
  }
  // Small negative angles are ignored like small positive ones; anything below, and whole
  // turns and beyond, are refused.
  const bool in_range = angle >= -kStraightAngleLimit && angle < kFullTurn;
  if (direction > 1 || !vgl_primitive_open() || !in_range || full_turn_or_none(angle)) {
    vexSetError(VGL_ERR_ARC_SEGMENT, 0);
    return;
  }
  if (std::fabs(angle) > kStraightAngleLimit) {
    vgl_statemachine& sm = vgl_state();
    sm.arcs.segment_direction = direction;
    sm.arcs.segment_angle = angle;
    sm.arcs.pending_arc = 1;
  }
}

extern "C" void vglGetArcSegmentBounds(std::uint8_t direction, float angle, float x1, float y1, float x2,
                                       float y2, float* xmin, float* ymin, float* xmax, float* ymax) {
  if (!vgl_has_context()) {
    return;
  }
  if (direction > 1 || !edge_angle_valid(angle) || full_turn_or_none(angle)) {
    for (float* out : {xmin, ymin, xmax, ymax}) {
      store(out, 0.0f);
    }
    vexSetError(VGL_ERR_ARC_SEGMENT_BOUNDS, 0);
    return;
  }
  const arc_edge e = edge_circle(direction, angle, x1, y1, x2, y2);
  if (!(e.chord > vgl_near_zero_limit)) {
    store(xmin, x1);
    store(ymin, y1);
    store(xmax, x2);
    store(ymax, y2);
    return;
  }
  const float sign = direction == 1 ? -1.0f : 1.0f;
  const float start = normalised(vgl_arc_angle_of(x1 - e.cx, y1 - e.cy, e.radius));
  const float end = normalised(start + sign * angle);
  const std::array<bool, 4> passed = axes_passed(start, end, direction);
  store(xmin, passed[2] ? e.cx - e.radius : std::min(x1, x2));
  store(ymin, passed[3] ? e.cy - e.radius : std::min(y1, y2));
  store(xmax, passed[0] ? e.cx + e.radius : std::max(x1, x2));
  store(ymax, passed[1] ? e.cy + e.radius : std::max(y1, y2));
}
