#ifndef VGL_TEXT_GLYPHS_GLYPH_DRAWING_H
#define VGL_TEXT_GLYPHS_GLYPH_DRAWING_H

// Single glyphs: a bitmap glyph is one textured quad cut from a font page, a stroke glyph a
// few line primitives through the library's own primitive pipeline. Each returns the pen
// advance in drawing units.

#include <cstdint>

#include "drawing/text_support.h"
#include "layout/glyph_metrics.h"

// `slot`: the width slot base in the main pass, the base + 2 in the halo pass. The caller
// has set the GL colour and selected the font.
float vex_fonts_draw_bitmap_character(const vgl_font& font, const vgl_glyph& glyph, float x, float y,
                                      std::uint32_t slot, vgl_text_scale scale, bool halo_pass);
// The same glyph added to `batch` instead of drawn at once, so that a run of glyphs becomes
// one draw per font page. A glyph without ink (an empty image, such as a space) adds nothing.
float vex_fonts_draw_bitmap_character(vgl_glyph_batch& batch, const vgl_font& font, const vgl_glyph& glyph,
                                      float x, float y, std::uint32_t slot, vgl_text_scale scale,
                                      bool halo_pass);

// Selects `line_width_index` of the line-width table; the halo pass draws only the black
// halo, the main pass the line in colour `colour_index`.
float vex_fonts_draw_stroke_character(const vgl_font& font, const vgl_glyph& glyph, float x, float y,
                                      vgl_text_scale scale, std::int32_t line_width_index,
                                      std::int32_t colour_index, bool halo_pass);

// The glyph of `code` in the current font at the context's text scale (and, for strokes,
// font line-width index and text colour).
float glf_draw_bitmap_character(float x, float y, std::uint16_t code, std::uint32_t slot, bool halo_pass);
float glf_draw_bitmap_character(vgl_glyph_batch& batch, float x, float y, std::uint16_t code,
                                std::uint32_t slot, bool halo_pass);
float glf_draw_stroke_character(float x, float y, std::uint16_t code, bool halo_pass);

#endif
