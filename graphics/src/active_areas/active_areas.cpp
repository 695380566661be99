// Pointer hit tests, all done in viewport pixels.

#include <cmath>
#include <cstdint>

#include "clipping/clipping_internal.h"
#include "math/near_zero.h"
#include "state/statemachine.h"
#include "vgl/active_areas.h"
#include "vgl/math.h"

namespace {

// Pointer and centre closer than this vertically count as one row in vglCircleActiveAreaGetAngle,
// which then answers 0 or 180 instead of dividing by a tiny height.
constexpr float kSameRow = 0.5f;  // pixels

struct pixel {
  float x;
  float y;
};

// Screen pixels of the pointer in viewport pixels.
pixel scaled_pointer(const vgl_transform_state& t, float px, float py) {
  // Example: a viewport 400 wide on a screen 800 wide gives ratio 0.5, so pointer x 200 becomes
  // 100.
  return {t.viewport_ratio_x * px, t.viewport_ratio_y * py};
}

// Uses the first two rows of the column-major matrix (the fourth row is not used) to reach -1..1,
// then shifts by 1 and scales by the half viewport; x mapped to 0 with half width 200 and origin
// 10 lands at pixel 210.
pixel to_pixel(const vgl_transform_state& t, float x, float y) {
  const vgl_matrix& m = t.matrix;
  return {(m[0] * x + m[4] * y + m[12] + 1.0f) * t.half_viewport_width + t.viewport_origin_x,
          (m[1] * x + m[5] * y + m[13] + 1.0f) * t.half_viewport_height + t.viewport_origin_y};
}

// Whether the edge a -> b crosses the horizontal ray from p towards +x. Points level with a
// vertex are never counted.
bool edge_crossed(pixel p, pixel a, pixel b) {
  const float dy = b.y - a.y;
  // Horizontal edges, and a NaN height, are never counted.
  if (!(std::fabs(dy) > vgl_near_zero_limit)) {
    return false;
  }
  // Besides lying strictly within the edge's y span, p must be left of the edge's right end.
  if (!(p.y > std::fmin(a.y, b.y) && p.y < std::fmax(a.y, b.y) && p.x < std::fmax(a.x, b.x))) {
    return false;
  }
  // A vertical edge needs no intersection; otherwise p must be left of where the edge meets its
  // row, e.g. a (0,0), b (10,10), p (2,5) crosses at x 5 and is counted.
  return vgl_near_zero(b.x - a.x) || p.x < a.x + (b.x - a.x) * (p.y - a.y) / dy;
}

// The polygon `vertex(i)`, i = 0..count-1, transformed to pixels, contains p.
template <typename Vertex>
bool polygon_contains(pixel p, std::int32_t count, Vertex vertex) {
  std::uint32_t crossings = 0;
  // Starting from the last vertex closes the polygon, so count must be at least 1; an odd number
  // of crossings means inside.
  pixel previous = vertex(count - 1);
  for (std::int32_t i = 0; i < count; ++i) {
    const pixel current = vertex(i);
    crossings += edge_crossed(p, previous, current) ? 1 : 0;
    previous = current;
  }
  return (crossings & 1U) != 0;
}

bool degenerate_rectangle(float x1, float y1, float x2, float y2) {
  return !(std::fabs(x2 - x1) > vgl_near_zero_limit) || !(std::fabs(y2 - y1) > vgl_near_zero_limit);
}

// Position of v between a and b (in either order), 0 when they coincide.
float rate_between(float v, float a, float b) {
  const float low = std::fmin(a, b);
  const float high = std::fmax(a, b);
  // Example: v 150 between 300 and 100 gives (150 - 100) / (300 - 100) = 0.25.
  return vgl_guarded_div(v - low, high - low);
}

struct circle_distance {
  bool valid;         // the radius relates to pixels
  float radius_sq;    // radius in unscaled pixels, squared
  float distance_sq;  // pointer to centre in unscaled pixels, squared
};

circle_distance measure_circle(const vgl_transform_state& t, pixel p, float cx, float cy, float radius) {
  // A zero, negative or NaN radius gives no circle.
  if (!(radius > 0.0f)) {
    return {false, 0.0f, 0.0f};
  }
  const pixel q = to_pixel(t, cx, cy);
  // Dividing both points by the accumulated scale measures the distance in unscaled pixels,
  // matching the radius below.
  const float dx = vgl_guarded_div(p.x, t.scale_x) - vgl_guarded_div(q.x, t.scale_x);
  const float dy = vgl_guarded_div(p.y, t.scale_y) - vgl_guarded_div(q.y, t.scale_y);
  // Points per pixel times scale, averaged over both axes; pixel size 0.5 and scale 2 give 1, so
  // radius 10 spans 10 pixels.
  const float unit = (t.pixel_size_y * t.scale_y + t.pixel_size_x * t.scale_x) * 0.5f;
  if (vgluFloatIsEqual(unit, 0.0f)) {
    return {false, 0.0f, 0.0f};
  }
  const float r = radius / unit;
  return {true, r * r, dx * dx + dy * dy};
}

}  // namespace

extern "C" vgl_boolean vglShapeActiveAreaGetStatus(float px, float py, std::int32_t count,
                                                   const float* vertices) {
  // `vertices` holds count x, y pairs in drawing coordinates; a hit must be inside the polygon and
  // inside the scissors.
  if (!vgl_has_context() || count <= 0 || vertices == nullptr) {
    return 0;
  }
  const vgl_statemachine& sm = vgl_state();
  const vgl_transform_state& t = sm.transform;
  const pixel p = scaled_pointer(t, px, py);
  const bool inside = polygon_contains(
      p, count, [&](std::int32_t i) { return to_pixel(t, vertices[2 * i], vertices[2 * i + 1]); });
  return inside && vgl_pixel_point_is_inside_scissors(sm, p.x, p.y) ? 1 : 0;
}

extern "C" vgl_boolean vglRectangleActiveAreaGetStatus(float px, float py, float x1, float y1, float x2,
                                                       float y2) {
  if (!vgl_has_context() || degenerate_rectangle(x1, y1, x2, y2)) {
    return 0;
  }
  // The corners go round the rectangle, so its four sides are the polygon's edges whichever
  // opposite corners are given.
  const float corners[] = {x1, y1, x1, y2, x2, y2, x2, y1};
  return vglShapeActiveAreaGetStatus(px, py, 4, corners);
}

extern "C" float vglRectangleActiveAreaGetWidthRate(float px, float py, float x1, float y1, float x2,
                                                    float y2) {
  (void)py;
  if (!vgl_has_context() || degenerate_rectangle(x1, y1, x2, y2)) {
    return 0.0f;
  }
  const vgl_transform_state& t = vgl_state().transform;
  const pixel p = scaled_pointer(t, px, 0.0f);
  // rate_between orders the ends itself, so the rate counts from the rectangle's left pixel edge
  // whichever corner is x1.
  return rate_between(p.x, to_pixel(t, x2, y2).x, to_pixel(t, x1, y1).x);
}

extern "C" float vglRectangleActiveAreaGetHeightRate(float px, float py, float x1, float y1, float x2,
                                                     float y2) {
  (void)px;
  if (!vgl_has_context() || degenerate_rectangle(x1, y1, x2, y2)) {
    return 0.0f;
  }
  const vgl_transform_state& t = vgl_state().transform;
  const pixel p = scaled_pointer(t, 0.0f, py);
  // Likewise counted from the bottom pixel edge; only py matters.
  return rate_between(p.y, to_pixel(t, x2, y2).y, to_pixel(t, x1, y1).y);
}

extern "C" vgl_boolean vglCircleActiveAreaGetStatus(float px, float py, float cx, float cy, float radius) {
  if (!vgl_has_context()) {
    return 0;
  }
  const vgl_statemachine& sm = vgl_state();
  const pixel p = scaled_pointer(sm.transform, px, py);
  const circle_distance d = measure_circle(sm.transform, p, cx, cy, radius);
  // Strictly inside: a pointer exactly on the circle misses.
  if (!d.valid || !(d.radius_sq > d.distance_sq)) {
    return 0;
  }
  return vgl_pixel_point_is_inside_scissors(sm, p.x, p.y) ? 1 : 0;
}

extern "C" float vglCircleActiveAreaGetRate(float px, float py, float cx, float cy, float radius) {
  if (!vgl_has_context()) {
    return 0.0f;
  }
  const vgl_transform_state& t = vgl_state().transform;
  const circle_distance d = measure_circle(t, scaled_pointer(t, px, py), cx, cy, radius);
  if (!d.valid || vgl_near_zero(d.radius_sq)) {
    return 0.0f;
  }
  // distance / radius: 0 at the centre, 1 on the circle, above 1 outside.
  return mth_sqrtf(d.distance_sq / d.radius_sq);
}

extern "C" float vglCircleActiveAreaGetAngle(float px, float py, float cx, float cy) {
  if (!vgl_has_context()) {
    return 0.0f;
  }
  const vgl_transform_state& t = vgl_state().transform;
  const pixel p = scaled_pointer(t, px, py);
  const pixel q = to_pixel(t, cx, cy);
  if (std::fabs(q.y - p.y) < kSameRow) {
    return p.x < q.x ? 180.0f : 0.0f;
  }
  // Counter-clockwise from +x with y up: straight above gives a = 0 and 90; one pixel left and
  // down gives a = 45 and 270 - 45 = 225.
  const float a = mth_atan_degree((p.x - q.x) / (p.y - q.y));
  return q.y < p.y ? 90.0f - a : 270.0f - a;
}

// Ties, and a NaN b, return a.
extern "C" float vex_min_value(float a, float b) { return b < a ? b : a; }

extern "C" float vex_max_value(float a, float b) { return b > a ? b : a; }
