// Dashes along an arc: each pattern segment covers the angle whose chord is its length in
// pixels, so dashes keep their pixel lengths on curves, and the pattern's phase (segment
// index and consumed length) carries over from the line before the arc to the line after.

#include <algorithm>
#include <array>
#include <cmath>

#include "appearance/appearance_internal.h"
#include "arcs/arc_internal.h"
#include "harrow/flavour.h"
#include "lines/dash_walk.h"
#include "transform/transform_internal.h"
#include "vgl/errors.h"
#include "vgl/math.h"
#include "vgl/primitives.h"

namespace {

constexpr float kTwoRadiansInDegrees = 114.591f;  // 2 * 180 / pi
constexpr float kMaxEllipseFactor = 3.0f;
constexpr float kChordRadiusLimit = 60.0f;  // pixels: larger arcs draw dashes as chords
constexpr std::uint8_t kSegmentDrawn = 1;

struct dash_pattern {
  std::int32_t count = 0;
  std::array<float, VGL_STIPPLE_MAX_SEGMENTS> length{};  // pixels
  std::array<bool, VGL_STIPPLE_MAX_SEGMENTS> drawn{};
  std::array<float, VGL_STIPPLE_MAX_SEGMENTS> span{};  // degrees, signed by the direction

  std::int32_t next(std::int32_t i) const { return i + 1 < count ? i + 1 : 0; }
  bool draws_anything() const {
    return std::any_of(drawn.begin(), drawn.begin() + count, [](bool d) { return d; });
  }
};

// The angle whose chord on a circle of diameter `diameter` is `length` (180 beyond it).
float chord_angle(float length, float diameter) {
  const float ratio = length / diameter;
  return ratio > 1.0f ? 180.0f : kTwoRadiansInDegrees * mth_asin_radian(ratio);
}

dash_pattern read_pattern(const vgl_line_stipple& entry, float diameter, float sign) {
  dash_pattern p;
  p.count = std::clamp<std::int32_t>(entry.segment_count, 1, VGL_STIPPLE_MAX_SEGMENTS);
  for (std::int32_t i = 0; i < p.count; ++i) {
    p.length[i] = entry.segment_length[i];
    p.drawn[i] = entry.segment_drawn[i] == kSegmentDrawn;
    p.span[i] = sign * chord_angle(p.length[i], diameter);
  }
  return p;
}

// Everything one call needs to emit dashes on its arc.
struct dash_writer {
  vgl_statemachine& sm;
  const vgl_arc& arc;
  float radius_pixels;
  bool ellipse;
  bool full = false;  // the vertex buffer could not take a dash

  vgl_point point_at(float angle) const {
    float c = 0.0f;
    float s = 0.0f;
    mth_cos_sin_degree(angle, &c, &s);
    return {arc.cx + arc.rx * c, arc.cy + arc.ry * s};
  }

  bool as_small_arc() const { return harrow::kPluginBuild || ellipse || radius_pixels <= kChordRadiusLimit; }

  bool room_for(std::int32_t vertices) const {
    return sm.vertices.vertex_count + vertices <= static_cast<std::int32_t>(kVglVertexCapacity);
  }

  // A dash from angle `from` to angle `to`; a dot is a chord of length 0.
  void dash(float from, float to, bool dot) {
    const vgl_point p = point_at(from);
    if (as_small_arc()) {
      const float sweep = std::fabs(to - from);
      const vgl_arc_steps steps = vgl_arc_step_count(radius_pixels, sweep);
      if (!room_for(2 * (steps.count + 1))) {
        full = true;
        return;
      }
      vgl_simple_arc(
          sm, {arc.cx, arc.cy, p.x, p.y, arc.rx, arc.ry, arc.direction, sweep, arc.full_circle, arc.ellipse},
          true);
      return;
    }
    if (!room_for(2)) {
      full = true;
      return;
    }
    const vgl_point q = dot ? p : point_at(to);
    vexVertex2f(p.x, p.y);
    vexVertex2f(q.x, q.y);
  }
};

}  // namespace

float vgl_ellipse_dash_factor(float rx_pixels, float ry_pixels, float angle) {
  if (rx_pixels == ry_pixels) {
    return 1.0f;
  }
  float c = 0.0f;
  float s = 0.0f;
  mth_cos_sin_degree(angle, &c, &s);
  const float root = mth_sqrtf(s * s * rx_pixels * rx_pixels + c * c * ry_pixels * ry_pixels);
  if (!(root > 0.0f) || rx_pixels == 0.0f || ry_pixels == 0.0f) {
    return 1.0f;
  }
  const float rho = rx_pixels * ry_pixels / root;
  return std::min((rho / rx_pixels + rho / ry_pixels) * 0.5f, kMaxEllipseFactor);
}

vgl_point vgl_stippled_arc(vgl_statemachine& sm, const vgl_arc& arc) {
  vgl_vertex_state& v = sm.vertices;
  const vgl_transform_state& t = sm.transform;
  const float sign = arc.direction == 1 ? -1.0f : 1.0f;
  const float r = vgl_arc_radius_pixels(t, arc.rx, arc.ry);
  const float a_start = vgl_arc_angle_of(arc.sx - arc.cx, arc.sy - arc.cy, arc.rx);
  const float a1 = a_start + sign * arc.sweep;
  dash_writer writer{sm, arc, r, arc.ellipse};
  const vgl_point end_point = writer.point_at(a1);

  const vgl_line_stipple* entry = sm.appearance.stipple;
  if (entry == nullptr || !vgl_stipple_draws_dashes(*entry) || !(r > 0.0f)) {
    // No pattern to lay: the arc is drawn whole, as segments like the dashes would be.
    vgl_simple_arc(sm, arc, true);
    return end_point;
  }
  const dash_pattern pattern = read_pattern(*entry, 2.0f * r, sign);
  if (!pattern.draws_anything()) {
    return end_point;
  }
  const float rx_pixels = vgl_guarded_div(arc.rx, t.scale_x * t.pixel_size_x);
  const float ry_pixels = vgl_guarded_div(arc.ry, t.scale_y * t.pixel_size_y);
  const auto factor = [&](float angle) {
    return writer.ellipse ? vgl_ellipse_dash_factor(rx_pixels, ry_pixels, angle) : 1.0f;
  };

  std::int32_t i = v.stipple_segment_index;
  if (i < 0 || i >= pattern.count || v.vertex_count == 1) {
    i = 0;
  }
  const float consumed_before = std::clamp(v.stipple_consumed_pixels, 0.0f, pattern.length[i]);
  // The walk runs over the angle times the direction's sign, which grows along the arc.
  // The first segment resumes where the line before the arc left it.
  const float first_end = writer.ellipse
                              ? a_start + factor(a_start) * pattern.span[i]
                              : a_start + sign * chord_angle(pattern.length[i] - consumed_before, 2.0f * r);
  const vgl_dash_walk_end walk = vgl_walk_dashes(
      pattern, i, sign * a_start, sign * first_end, sign * a1,
      [&](float from, std::int32_t segment) {
        const float angle = sign * from;
        return sign * (angle + factor(angle) * pattern.span[segment]);
      },
      [&](float from, float to, std::int32_t segment) {
        if (pattern.drawn[segment]) {
          writer.dash(sign * from, sign * to, pattern.length[segment] == 1.0f);
        }
        return !writer.full;
      });
  i = walk.segment;
  const float a = sign * walk.entered;
  const bool in_first_segment = !walk.advanced;
  const bool stalled_out = walk.stalled;
  if (writer.full) {
    vexSetError(VGL_ERR_VERTEX, 0);
  } else if (!stalled_out && pattern.drawn[i] && a * sign < a1 * sign) {
    writer.dash(a, a1, pattern.length[i] == 1.0f);  // the partial last piece
    if (writer.full) {
      vexSetError(VGL_ERR_VERTEX, 0);
    }
  }
  // The phase for what follows: how much of segment i lies behind the arc's end.
  const vgl_point entered = writer.point_at(a);
  const float measure = vgl_pixel_measure(t);
  float consumed = measure > 0.0f ? mth_norm(entered.x, entered.y, end_point.x, end_point.y) / measure : 0.0f;
  if (in_first_segment) {
    consumed += consumed_before;
  }
  v.stipple_segment_index = i;
  v.stipple_consumed_pixels = std::isfinite(consumed) ? std::clamp(consumed, 0.0f, pattern.length[i]) : 0.0f;
  return end_point;
}
