/*
 * Helpers for drawing text on the context's state. Two scope guards save values on construction
 * and put them back on destruction, so that font strokes use the font line-width table with no
 * dashing. vgl_snap_run_origin moves a run's start onto a whole device pixel. Textured quads are
 * drawn from the context's own vertex and texture-coordinate buffers. vgl_glyph_batch fills those
 * buffers one quad at a time and draws them in one call when the page or blend changes, the draw
 * is full, flush is called or the batch is destroyed. vex_draw_textured_quad writes from index 0
 * of the same buffers, so a batch must be flushed before it is used.
 */
#include "drawing/text_support.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "context/default_tables.h"
#include "gl/gl_table.h"
#include "vgl/appearance.h"
#include "vgl/font.h"
#include "vgl/primitives.h"

// Saves the current line-width table, its count and its index, then points the context at
// font_line_width. The requested index is clamped into that table: an index past the end takes the
// last entry, and a negative one takes the first.
vgl_font_line_width_scope::vgl_font_line_width_scope(std::int32_t font_line_width_index) {
  vgl_statemachine& sm = vgl_state();
  line_widths_ = sm.resources.line_widths;
  line_width_count_ = sm.resources.line_width_count;
  line_width_index_ = sm.appearance.line_width_index;
  sm.resources.line_widths = font_line_width.data();
  sm.resources.line_width_count = font_line_width.size();
  sm.appearance.line_width_index =
      std::clamp<std::int32_t>(font_line_width_index, 0, font_line_width.size() - 1);
}

// Puts back the table, count and index that the constructor saved.
vgl_font_line_width_scope::~vgl_font_line_width_scope() {
  vgl_statemachine& sm = vgl_state();
  sm.resources.line_widths = line_widths_;
  sm.resources.line_width_count = line_width_count_;
  sm.appearance.line_width_index = line_width_index_;
}

// Stippling is off for the life of the scope, and the saved flag is restored at its end whatever
// its value was.
vgl_undashed_scope::vgl_undashed_scope() : stipple_active_(vgl_state().appearance.stipple_active) {
  vgl_state().appearance.stipple_active = 0;
}

vgl_undashed_scope::~vgl_undashed_scope() { vgl_state().appearance.stipple_active = stipple_active_; }

void vgl_set_inverse_video(bool inverted) { vgl_state().appearance.inverse_video = inverted ? 1 : 0; }

void vgl_set_halo_mode(std::uint8_t mode) { vgl_state().appearance.halo_mode = mode; }

// Shifts (x, y) by under half a device pixel so the point falls on a whole pixel. The device
// position px is the difference to the nearest whole pixel divided by pixels per point. Example:
// with per_point_x 1 and px 100.3, x becomes x - 0.3. A rotated, scaled or zero-extent
// transformation returns the point unchanged.
vgl_vertex vgl_snap_run_origin(float x, float y) {
  const vgl_transform_state& t = vgl_state().transform;
  const vgl_matrix& m = t.matrix;
  const bool axis_aligned = m[1] == 0.0f && m[4] == 0.0f;
  const bool unscaled = t.scale_x == 1.0f && t.scale_y == 1.0f;
  // Device pixels per point along each axis.
  const float per_point_x = m[0] * t.half_viewport_width;
  const float per_point_y = m[5] * t.half_viewport_height;
  // A zero pixels-per-point value would divide by zero below.
  if (!axis_aligned || !unscaled || per_point_x == 0.0f || per_point_y == 0.0f) {
    return {x, y};
  }
  const float px = (m[0] * x + m[12] + 1.0f) * t.half_viewport_width + t.viewport_origin_x;
  const float py = (m[5] * y + m[13] + 1.0f) * t.half_viewport_height + t.viewport_origin_y;
  const float snapped_x = x + (std::nearbyint(px) - px) / per_point_x;
  const float snapped_y = y + (std::nearbyint(py) - py) / per_point_y;
  // A non-finite result, for example from a huge coordinate, falls back to the point as given.
  if (!std::isfinite(snapped_x) || !std::isfinite(snapped_y)) {
    return {x, y};
  }
  return {snapped_x, snapped_y};
}

namespace {

constexpr std::int32_t kVerticesPerQuad = 4;
// Mesa's vertex processing takes a long draw in parts, and a quad past the 512th vertex of one
// draw was seen to come out one step different at a pixel from the same quad drawn alone; a
// draw of glyph quads stays within the first part.
constexpr std::int32_t kMaxVerticesPerDraw = 512;
static_assert(kMaxVerticesPerDraw <= static_cast<std::int32_t>(kVglVertexCapacity));

// Draws the first `count` vertices of the context's buffers in `gl_mode` with `blend`.
void draw_blended(std::uint32_t gl_mode, std::int32_t count, vgl_quad_blend blend) {
  vgl_statemachine& sm = vgl_state();
  const auto draw = [&] {
    vexDrawTexVertexArray(gl_mode, count, &sm.vertices.vertices[0].x, &sm.vertices.texcoords[0].x);
  };
  // The solid-core blend enables GL_ALPHA_TEST for this one draw only and does not touch modulate.
  if (blend == vgl_quad_blend::kSolidCore) {
    vexEnable(GL_ALPHA_TEST);
    draw();
    vexDisable(GL_ALPHA_TEST);
    return;
  }
  // For other blends, when modulate is off and the current colour is partly transparent, modulate
  // is on for this draw only, so the colour's alpha scales the texels; it is then switched off
  // again.
  const bool modulate_for_quad = sm.appearance.texture_modulate == 0 && sm.appearance.gl_color[3] < 1.0f;
  if (modulate_for_quad) {
    vglEnable(VGL_TEXTURE_MODULATE);
  }
  draw();
  if (modulate_for_quad) {
    vglDisable(VGL_TEXTURE_MODULATE);
  }
}

}  // namespace

void vex_draw_textured_quad(const std::array<vgl_vertex, 4>& vertices,
                            const std::array<vgl_vertex, 4>& texcoords, vgl_quad_blend blend) {
  vgl_statemachine& sm = vgl_state();
  // The context's buffers are the arrays GL already points at: no pointer is rebound per quad.
  std::copy(vertices.begin(), vertices.end(), sm.vertices.vertices.begin());
  std::copy(texcoords.begin(), texcoords.end(), sm.vertices.texcoords.begin());
  // The four corners drawn in order as a triangle fan make the quad.
  draw_blended(GL_TRIANGLE_FAN, static_cast<std::int32_t>(vertices.size()), blend);
}

vgl_glyph_batch::~vgl_glyph_batch() { flush(); }

void vgl_glyph_batch::add(std::uint32_t page, const std::array<vgl_vertex, 4>& vertices,
                          const std::array<vgl_vertex, 4>& texcoords, vgl_quad_blend blend) {
  // The batch is full when one more quad would pass kMaxVerticesPerDraw. At 508 vertices a quad
  // still fits (512). At 512 vertices the next add flushes first and then writes from index 0
  // again.
  const bool full = vertex_count_ + kVerticesPerQuad > kMaxVerticesPerDraw;
  // One draw binds one font page and one blend, so a change of either first draws what is pending.
  if (vertex_count_ > 0 && (page != page_ || blend != blend_ || full)) {
    flush();
  }
  page_ = page;
  blend_ = blend;
  vgl_vertex_state& v = vgl_state().vertices;
  const auto at = static_cast<std::ptrdiff_t>(vertex_count_);
  std::copy(vertices.begin(), vertices.end(), v.vertices.begin() + at);
  std::copy(texcoords.begin(), texcoords.end(), v.texcoords.begin() + at);
  vertex_count_ += kVerticesPerQuad;
}

void vgl_glyph_batch::flush() {
  if (vertex_count_ == 0) {
    return;
  }
  // The count is zeroed before drawing, so the batch is empty and the next add writes from index
  // 0.
  const std::int32_t count = vertex_count_;
  vertex_count_ = 0;
  // add binds nothing, so the batch's font page is selected only here, just before its draw.
  vexSelectFontTexture(page_);
  draw_blended(GL_QUADS, count, blend_);
}
