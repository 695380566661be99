// Dashed lines: the current stipple pattern is laid along each edge in pixels, carrying the
// pattern's phase (segment index and consumed length) from one edge to the next.

#include <algorithm>
#include <cmath>

#include "appearance/appearance_internal.h"
#include "lines/dash_walk.h"
#include "lines/line_rendering.h"
#include "math/near_zero.h"
#include "vgl/errors.h"
#include "vgl/math.h"

namespace {

// Lays the current stipple pattern along one edge in pixels, appending a vertex pair for each
// drawn piece, and carries the pattern's phase to the next edge. The phase is the returned segment
// index, which the caller passes back in, plus stipple_consumed_pixels in the vertex state.
// pattern_view presents the stipple entry to vgl_walk_dashes, which hands over each whole segment.
// The segment the edge ends inside is added afterwards.
constexpr std::uint8_t kSegmentDrawn = 1;

// Divides a delta in points by the points per pixel on that axis, giving pixels.
float pixels_along(float delta, float pixel_extent) { return vgl_guarded_div(delta, pixel_extent); }

struct pattern_view {
  const vgl_line_stipple& entry;
  std::int32_t count;

  float length(std::int32_t k) const { return entry.segment_length[k]; }
  bool drawn(std::int32_t k) const { return entry.segment_drawn[k] == kSegmentDrawn; }
  // Wraps to the first segment after the last; with count 3, segment 2 is followed by 0.
  std::int32_t next(std::int32_t k) const { return k + 1 < count ? k + 1 : 0; }

  bool draws_anything() const {
    for (std::int32_t k = 0; k < count; ++k) {
      if (drawn(k)) {
        return true;
      }
    }
    return false;
  }

  // Only used to fold an undrawn pattern's length, since whole periods leave the phase unchanged.
  float period() const {
    float sum = 0.0f;
    for (std::int32_t k = 0; k < count; ++k) {
      sum += length(k);
    }
    return sum;
  }
};

}  // namespace

// Adds p0 and p1 as one segment, or returns false with nothing written when fewer than two vertex
// slots remain.
bool vgl_add_dash_segment(vgl_statemachine& sm, vgl_vertex p0, vgl_vertex p1) {
  vgl_vertex_state& v = sm.vertices;
  if (v.vertex_count >= static_cast<std::int32_t>(kVglVertexCapacity) - 1) {
    return false;
  }
  v.vertices[static_cast<std::size_t>(v.vertex_count)] = p0;
  v.vertices[static_cast<std::size_t>(v.vertex_count) + 1] = p1;
  v.vertex_count += 2;
  return true;
}

std::int32_t vgl_emit_stippled_dashes(vgl_statemachine& sm, vgl_vertex p0, vgl_vertex p1,
                                      std::int32_t segment_index) {
  const vgl_line_stipple* entry = sm.appearance.stipple;
  if (entry == nullptr || !vgl_stipple_draws_dashes(*entry)) {
    // The entry was changed behind the library's back into one without dashes: solid.
    if (!vgl_add_dash_segment(sm, p0, p1)) {
      vexSetError(VGL_ERR_VERTEX, 0);
    }
    return 0;
  }
  const pattern_view pattern{*entry, entry->segment_count};
  // An index out of range restarts the pattern at its first segment.
  std::int32_t k = (segment_index >= 0 && segment_index < pattern.count) ? segment_index : 0;

  const vgl_transform_state& t = sm.transform;
  const float fx = t.pixel_size_x * t.scale_x;  // points per pixel along each axis
  const float fy = t.pixel_size_y * t.scale_y;
  const float dx = p1.x - p0.x;
  const float dy = p1.y - p0.y;
  const float length = mth_sqrtf(dx * dx + dy * dy);
  const float px = pixels_along(dx, fx);
  const float py = pixels_along(dy, fy);
  float length_pixels = mth_sqrtf(px * px + py * py);
  // step is one pixel along the edge in points, so point(d) lies d pixels from p0; a near-zero
  // edge uses (1, 0).
  const vgl_vertex step =
      length > vgl_near_zero_limit ? vgl_vertex{fx * dx / length, fy * dy / length} : vgl_vertex{1.0f, 0.0f};
  if (!pattern.draws_anything()) {
    // Only the phase moves; whole periods change nothing, however long the line.
    length_pixels = std::fmod(length_pixels, pattern.period());
  }

  // Pixels along the edge: 0 at p0.
  const auto point = [&](float d) {
    return d == 0.0f ? p0 : vgl_vertex{p0.x + d * step.x, p0.y + d * step.y};
  };
  float& consumed = sm.vertices.stipple_consumed_pixels;
  // The first segment ends at its length less what the previous edge consumed: length 4 with 1
  // consumed ends 3 pixels in.
  const vgl_dash_walk_end walk = vgl_walk_dashes(
      pattern, k, 0.0f, pattern.length(k) - consumed, length_pixels,
      [&](float from, std::int32_t segment) { return from + pattern.length(segment); },
      [&](float from, float to, std::int32_t segment) {
        return !pattern.drawn(segment) || vgl_add_dash_segment(sm, point(from), point(to));
      });
  k = walk.segment;
  bool refused = walk.stopped;
  // The drawn part of the segment the edge ends in runs from where it was entered to p1, unless
  // the walk stopped or stalled.
  if (!refused && !walk.stalled && pattern.drawn(k) && !vgl_add_dash_segment(sm, point(walk.entered), p1)) {
    refused = true;
  }
  if (refused) {
    vexSetError(VGL_ERR_VERTEX, 0);
  }
  // A segment of length 4 that would end at 10 on an 8-pixel edge leaves 4 - (10 - 8) = 2 pixels
  // consumed.
  const float left_over = pattern.length(k) - (walk.segment_end - length_pixels);
  consumed = std::isfinite(left_over) ? std::clamp(left_over, 0.0f, pattern.length(k)) : 0.0f;
  return k;
}
