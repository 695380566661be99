// Smooth lines: each segment becomes a band of n parallel antialiased GL lines at most two
// pixels wide. Sub-line i of n sits at the angle 10 + i * 160 / (n + 1) degrees of a half
// circle of the band's radius, so the sub-line ends trace round caps; at free ends of an open
// line without round caps they are cut square instead.
//
// A wide band on a long enough segment is filled instead of being shaded sub-line by
// sub-line: a quad spans the body between the two outermost sub-lines, which are drawn whole
// and give the band its antialiased long edges over the quad's hard ones; of every inner
// sub-line only the two ends are drawn, from its round (or square) end to a little past the
// quad's end edge, so that the ends keep their shape and the quad's hard end edges lie under
// the opaque core of the stubs. Each antialiased GL line costs a quad of its width plus a
// pixel, so the fill shades about a third of what the inner sub-lines did.

#include <algorithm>
#include <array>
#include <cmath>

#include "drawing/line_bands.h"
#include "lines/line_rendering.h"
#include "lines/segment_buffer.h"
#include "math/near_zero.h"
#include "vgl/math.h"

namespace {

constexpr float kSin10Degrees = 0.1736481934785843f;
constexpr float kOneOverCos10Degrees = 1.0154266357421875f;
constexpr float kSubLinesPerHalfWidthPixel = 1.4285714626312256f;
// How far the outermost sub-line's centre lies inside the band's edge, in pixels.
constexpr float kEdgeInset = 0.875f;
constexpr float kMinStretchComponent = 1.0f / 4096.0f;
constexpr int kMaxSubLines = static_cast<int>(kVglSubLineTableSize) - 1;
// A band of 3 sub-lines (lines 3 to 5.5 pixels wide) gains nothing from a fill: the two
// stubs and two triangles cost what the middle sub-line saves (graphics_line_bands_bench).
constexpr int kMinFilledSubLines = 5;
// How far the fill's end edges lie inside the ends of the outermost sub-lines, in pixels: a
// hard edge there would show against their antialiased ends.
constexpr float kFillInsetPixels = 1.0f;
// How far an inner sub-line's stub reaches into the fill past the fill's end edge, in
// pixels: beyond its own antialiased end, so that the edge lies under the stub's opaque core.
constexpr float kStubOverlapPixels = 1.5f;
// Bands whose outermost sub-lines are shorter than this, in pixels, keep their whole
// sub-lines: each inner sub-line would become two stubs about as long as itself, which
// costs more than it saves (arcs and loops of short segments, short dashes).
constexpr float kMinFilledBodyPixels = 20.0f;

struct vec {
  float x;
  float y;
};

vec operator+(vec a, vec b) { return {a.x + b.x, a.y + b.y}; }
vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y}; }
vec operator*(float k, vec a) { return {k * a.x, k * a.y}; }
float dot(vec a, vec b) { return a.x * b.x + a.y * b.y; }
vec to_vec(vgl_vertex v) { return {v.x, v.y}; }
vgl_vertex to_vertex(vec v) { return {v.x, v.y}; }

// What every band of one pass shares.
struct band_layout {
  int sub_lines;     // odd, 1..15
  float inset;       // points the sub-lines are pulled in at round ends
  float radius;      // points from the centre line to the outermost sub-line
  float middle_cos;  // angle of the middle sub-line, for square ends
  float middle_sin;
  bool fill;            // bands of this pass may be filled
  float fill_inset;     // points
  float stub_overlap;   // points
  float min_fill_body;  // points
  const vgl_line_state* tables;
};

int sub_line_count(float half_width) {
  const float capped = std::min(half_width, static_cast<float>(kMaxSubLines));
  int n = static_cast<int>(capped * kSubLinesPerHalfWidthPixel);
  if (n > static_cast<int>(capped)) {
    ++n;
  }
  if (n % 2 == 0) {
    ++n;
  }
  return std::min(n, kMaxSubLines);
}

band_layout layout_for(const vgl_statemachine& sm, float half_width, bool fill_allowed) {
  const float points_per_pixel = (sm.transform.pixel_size_x + sm.transform.pixel_size_y) * 0.5f;
  band_layout layout{1,
                     points_per_pixel * kSin10Degrees,
                     0.0f,
                     1.0f,
                     0.0f,
                     false,
                     points_per_pixel * kFillInsetPixels,
                     points_per_pixel * kStubOverlapPixels,
                     points_per_pixel * kMinFilledBodyPixels,
                     &sm.lines};
  if (!(half_width >= 1.0f)) {  // thin lines, and NaN, are one GL line
    return layout;
  }
  layout.sub_lines = sub_line_count(half_width);
  layout.radius = (half_width - kEdgeInset) * points_per_pixel * kOneOverCos10Degrees;
  layout.fill = fill_allowed && !vgl_bands_without_fill && layout.sub_lines >= kMinFilledSubLines;
  if (sm.appearance.line_caps == 0) {
    const float n = static_cast<float>(layout.sub_lines);
    const float middle = (160.0f / (n + 1.0f)) * (n * 0.5f) + 10.0f;
    layout.middle_sin = mth_sin_degree(middle);
    layout.middle_cos = mth_cos_degree(middle);
  }
  return layout;
}

// A segment shorter than a pixel on both axes is stretched to one pixel along its dominant
// axis, so that it still shows as a dot.
bool is_stretched(const vgl_transform_state& t, vec p0, vec p1) {
  return !(std::fabs(p1.x - p0.x) > t.pixel_size_x || std::fabs(p1.y - p0.y) > t.pixel_size_y);
}

vec stretched_end(const vgl_transform_state& t, vec p0, vec p1) {
  const float dx = p1.x - p0.x;
  const float dy = p1.y - p0.y;
  if (!is_stretched(t, p0, p1)) {
    return p1;
  }
  if (std::fabs(dx) > kMinStretchComponent && std::fabs(dx) >= std::fabs(dy)) {
    return {p0.x + std::copysign(t.pixel_size_x, dx), p1.y};
  }
  return {p1.x, p0.y + (dy < 0.0f ? -t.pixel_size_y : t.pixel_size_y)};
}

// Where the sub-line p -> q crosses the line through `base` perpendicular to `axis`.
vec cut_square(vec p, vec q, vec base, vec axis, vec fallback) {
  const float denominator = dot(q - p, axis);
  if (std::fabs(denominator) <= vgl_near_zero_limit) {
    return fallback;
  }
  return p + (dot(base - p, axis) / denominator) * (q - p);
}

struct band_ends {
  bool start_free;
  bool end_free;
};

struct sub_line {
  vec p;
  vec q;
};

// The sub-lines of a filled band, which all run along `d`: a quad between the outermost two,
// its end edges `inset` inside their ends (where the antialiased ends of the sub-lines already
// fade); the outermost two whole; of the inner ones the ends from their start to `overlap`
// past the quad's start edge and from `overlap` before its end edge to their end.
void add_filled_band(vgl_statemachine& sm, const std::array<sub_line, kVglSubLineTableSize>& lines, int n,
                     vec d, float inset, float overlap) {
  const sub_line& first = lines[1];
  const sub_line& last = lines[static_cast<std::size_t>(n)];
  vgl_add_fill_quad(sm, to_vertex(first.p + inset * d), to_vertex(first.q - inset * d),
                    to_vertex(last.q - inset * d), to_vertex(last.p + inset * d));
  vgl_add_segment(sm, to_vertex(first.p), to_vertex(first.q));
  vgl_add_segment(sm, to_vertex(last.p), to_vertex(last.q));
  // Where the stubs end, as distances along d: the quad's end edges lie across d.
  const float start_reach = dot(first.p, d) + inset + overlap;
  const float end_reach = dot(first.q, d) - inset - overlap;
  for (std::size_t i = 2; i < static_cast<std::size_t>(n); ++i) {
    const sub_line& s = lines[i];
    const float from = start_reach - dot(s.p, d);
    const float to = dot(s.q, d) - end_reach;
    if (!(from > 0.0f && to > 0.0f && start_reach < end_reach)) {
      vgl_add_segment(sm, to_vertex(s.p), to_vertex(s.q));
      continue;
    }
    vgl_add_segment(sm, to_vertex(s.p), to_vertex(s.p + from * d));
    vgl_add_segment(sm, to_vertex(s.q - to * d), to_vertex(s.q));
  }
}

void draw_band(vgl_statemachine& sm, const band_layout& layout, vgl_vertex from, vgl_vertex to,
               band_ends ends) {
  const vec p0 = to_vec(from);
  const vec given_p1 = to_vec(to);
  const vec delta = given_p1 - p0;  // the direction is taken before stretching
  const vec p1 = stretched_end(sm.transform, p0, given_p1);
  const float length = mth_sqrtf(delta.x * delta.x + delta.y * delta.y);
  const vec d = length > vgl_near_zero_limit ? vec{delta.x / length, delta.y / length} : vec{1.0f, 0.0f};
  const vec normal = {-d.y, d.x};
  if (layout.sub_lines < 2) {
    vgl_add_segment(sm, to_vertex(p0 - layout.inset * d), to_vertex(p1 + layout.inset * d));
    return;
  }
  const vec start = p0 + layout.inset * d;
  const vec end = p1 - layout.inset * d;
  const float r = layout.radius;
  const bool square = sm.appearance.line_caps == 0 && (ends.start_free || ends.end_free);
  const vec b = start + r * (layout.middle_cos * normal - layout.middle_sin * d);
  const vec a = end + r * (layout.middle_cos * normal + layout.middle_sin * d);
  const auto& cos_row = layout.tables->sub_line_cos[static_cast<std::size_t>(layout.sub_lines)];
  const auto& sin_row = layout.tables->sub_line_sin[static_cast<std::size_t>(layout.sub_lines)];
  std::array<sub_line, kVglSubLineTableSize> lines{};
  for (std::size_t i = 1; i <= static_cast<std::size_t>(layout.sub_lines); ++i) {
    const float c = cos_row[i];
    const float s = sin_row[i];
    const vec p = start + r * (c * normal - s * d);
    const vec q = end + r * (c * normal + s * d);
    if (!square) {
      lines[i] = {p, q};
      continue;
    }
    lines[i] = {ends.start_free ? cut_square(p, q, b, a - b, p) : p,
                ends.end_free ? cut_square(p, q, a, a - b, q) : q};
  }
  // A band stretched to a pixel does not run along d: it keeps its whole sub-lines.
  const sub_line& first = lines[1];
  const bool filled = layout.fill && !is_stretched(sm.transform, p0, given_p1) &&
                      dot(first.q - first.p, d) >= layout.min_fill_body;
  if (filled) {
    add_filled_band(sm, lines, layout.sub_lines, d, layout.fill_inset, layout.stub_overlap);
    return;
  }
  for (std::size_t i = 1; i <= static_cast<std::size_t>(layout.sub_lines); ++i) {
    vgl_add_segment(sm, to_vertex(lines[i].p), to_vertex(lines[i].q));
  }
}

}  // namespace

bool vgl_bands_without_fill = false;

void vgl_draw_smooth_lines(vgl_statemachine& sm, float half_width_pixels, bool fill_allowed) {
  const band_layout layout = layout_for(sm, half_width_pixels, fill_allowed);
  const vgl_vertex_state& v = sm.vertices;
  const std::int32_t count = v.vertex_count;
  const auto at = [&v](std::int32_t i) { return v.vertices[static_cast<std::size_t>(i)]; };
  if (v.line_kind == kVglLineKindSegments) {
    // Every segment of a list stands alone: both of its ends are free.
    for (std::int32_t k = 0; k + 1 < count; k += 2) {
      draw_band(sm, layout, at(k), at(k + 1), {true, true});
    }
  } else {
    const bool open = v.line_kind != kVglLineKindLoop;
    for (std::int32_t k = 0; k + 1 < count; ++k) {
      draw_band(sm, layout, at(k), at(k + 1), {open && k == 0, open && k == count - 2});
    }
    if (!open && count >= 2) {
      draw_band(sm, layout, at(count - 1), at(0), {false, false});
    }
  }
  vgl_flush_segments(sm);
}
