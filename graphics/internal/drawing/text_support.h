#ifndef VGL_INTERNAL_DRAWING_TEXT_SUPPORT_H
#define VGL_INTERNAL_DRAWING_TEXT_SUPPORT_H

// The drawing steps the text library builds on. Text changes the context only through these
// and the vex calls, so the context's record and its GL state cache stay in step.

#include <array>
#include <cstdint>

#include "state/statemachine.h"

// While it lives, lines are drawn with the font line-width table at the given index (clamped
// to the table) instead of the caller's table; the caller's table, count and index come back
// when it ends. Text draws the strokes of stroke fonts inside one.
class vgl_font_line_width_scope {
 public:
  explicit vgl_font_line_width_scope(std::int32_t font_line_width_index);
  ~vgl_font_line_width_scope();
  vgl_font_line_width_scope(const vgl_font_line_width_scope&) = delete;
  vgl_font_line_width_scope& operator=(const vgl_font_line_width_scope&) = delete;

 private:
  const vgl_line_width* line_widths_;
  std::uint32_t line_width_count_;
  std::int32_t line_width_index_;
};

// While it lives, lines are drawn solid whatever stipple entry is current; the caller's
// dashing comes back when it ends. Text is never dashed.
class vgl_undashed_scope {
 public:
  vgl_undashed_scope();
  ~vgl_undashed_scope();
  vgl_undashed_scope(const vgl_undashed_scope&) = delete;
  vgl_undashed_scope& operator=(const vgl_undashed_scope&) = delete;

 private:
  std::uint8_t stipple_active_;
};

// Colours sent to GL after this are inverted (rich text's inverse video) or not.
void vgl_set_inverse_video(bool inverted);

// Selects how the following lines draw their halo: VGL_HALO_OFF, VGL_HALO_AND_LINE,
// VGL_HALO_ONLY (the halo pass of stroke glyphs) or VGL_LINE_AT_HALO_WIDTH. Text calls set
// the caller's choice aside with a vgl_appearance_scope.
void vgl_set_halo_mode(std::uint8_t mode);

// Where a bitmap run starts. While the transformation neither rotates nor scales, the origin
// moves to the nearest whole device pixel, so that the glyph images, whose offsets and sizes
// are whole pixels, are sampled texel for pixel and stay as crisp wherever the run is
// aligned; otherwise the origin is returned as it is. A run is snapped once, at its start.
vgl_vertex vgl_snap_run_origin(float x, float y);

// How a glyph quad is blended into the picture.
enum class vgl_quad_blend : std::uint8_t {
  // The texture's alpha replaces the colour's; a translucent colour is honoured by modulating
  // for this one quad.
  kCoverage,
  // Only the solid core of the texture is kept (alpha test), so that a halo drawn before
  // shows around it.
  kSolidCore,
};

// Draws a textured quad (a triangle fan of four corners) through the context's own vertex
// and texture-coordinate buffers, with the currently bound texture. No primitive may be open.
void vex_draw_textured_quad(const std::array<vgl_vertex, 4>& vertices,
                            const std::array<vgl_vertex, 4>& texcoords, vgl_quad_blend blend);

// Glyph quads gathered in the context's own vertex and texture-coordinate buffers and drawn
// together: one GL draw (GL_QUADS, four corners a quad, which Mesa splits along the same
// diagonal as the fan of `vex_draw_textured_quad`) for each stretch of consecutive quads on one font page
// with one blend, of at most 128 quads (longer draws are not drawn by Mesa exactly as their quads alone).
// Quads are drawn in the order they were added, so overlapping glyphs blend exactly as if drawn one by one;
// the page is bound through `vexSelectFontTexture` when the stretch is drawn, and a solid-core stretch has
// the alpha test switched on around its one draw. While quads are pending nothing else may draw through the
// context's buffers: the owner flushes first (the destructor flushes what is left). No primitive may be open.
class vgl_glyph_batch {
 public:
  vgl_glyph_batch() = default;
  ~vgl_glyph_batch();
  vgl_glyph_batch(const vgl_glyph_batch&) = delete;
  vgl_glyph_batch& operator=(const vgl_glyph_batch&) = delete;

  // Adds the quad (corners lower-left, upper-left, upper-right, lower-right) cut from `page`.
  void add(std::uint32_t page, const std::array<vgl_vertex, 4>& vertices,
           const std::array<vgl_vertex, 4>& texcoords, vgl_quad_blend blend);
  // Draws the pending quads, if any.
  void flush();

 private:
  std::uint32_t page_ = 0;
  vgl_quad_blend blend_ = vgl_quad_blend::kCoverage;
  std::int32_t vertex_count_ = 0;
};

#endif
