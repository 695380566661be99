/*
 * Draws single glyphs and returns the pen advance, the glyph's advance times the x text scale. A
 * bitmap glyph takes the image that vgl_choose_glyph_image picks for the width slot and pass,
 * falling back to the plain image, and is added to a batch as one textured quad from
 * vgl_glyph_quad_at; the overloads without a batch use a local one. A stroke glyph sets the line
 * width and either the colour or the halo mode, then draws each stroke between vglBegin and
 * vglEnd, with heights from vgl_stroke_point_y. The glf_ forms read the font, scale, line-width
 * index and colour from the state machine.
 */
#include "glyphs/glyph_drawing.h"

#include <algorithm>

#include "drawing/text_support.h"
#include "glyphs/glyph_geometry.h"
#include "glyphs/text_context.h"
#include "state/statemachine.h"
#include "vgl/appearance.h"
#include "vgl/font.h"
#include "vgl/primitives.h"

float vex_fonts_draw_bitmap_character(vgl_glyph_batch& batch, const vgl_font& font, const vgl_glyph& glyph,
                                      float x, float y, std::uint32_t slot, vgl_text_scale scale,
                                      bool halo_pass) {
  const vgl_statemachine& sm = vgl_state();
  // choice.image is the index to draw, and choice.slot_has_halo_image says whether the font has a
  // halo image for this slot.
  const vgl_image_choice choice = vgl_choose_glyph_image(font, slot, halo_pass);
  const vgl_glyph_image& image = vgl_glyph_image_or_plain(font, glyph, choice.image);
  // The pen still moves by the full advance, so a space shifts the glyphs after it even though
  // nothing is added to the batch.
  if (image.pixel_width == 0 || image.pixel_height == 0) {
    return glyph.advance * scale.x;  // no ink: the quad would cover no pixel
  }
  const vgl_glyph_quad quad = vgl_glyph_quad_at(image, x, y, scale);
  // Without a halo image the halo pass drew the plain glyph in black; the main pass then keeps
  // only the glyph's solid core on top of it, so the black shows around the glyph.
  const bool core_over_halo =
      !halo_pass && sm.appearance.halo_mode != VGL_HALO_OFF && !choice.slot_has_halo_image;
  // kSolidCore is used only in a main pass over an active halo when no halo image exists; every
  // other case blends by coverage.
  batch.add(image.texture_index, quad.vertices, quad.texcoords,
            core_over_halo ? vgl_quad_blend::kSolidCore : vgl_quad_blend::kCoverage);
  // The advance comes from the glyph record, not from the image width, so it matches what the
  // bounds and measuring code use.
  return glyph.advance * scale.x;
}

float vex_fonts_draw_bitmap_character(const vgl_font& font, const vgl_glyph& glyph, float x, float y,
                                      std::uint32_t slot, vgl_text_scale scale, bool halo_pass) {
  // This batch lives only for this call, so the glyph is not merged with any other glyph's draw.
  vgl_glyph_batch batch;
  return vex_fonts_draw_bitmap_character(batch, font, glyph, x, y, slot, scale, halo_pass);
}

float vex_fonts_draw_stroke_character(const vgl_font& font, const vgl_glyph& glyph, float x, float y,
                                      vgl_text_scale scale, std::int32_t line_width_index,
                                      std::int32_t colour_index, bool halo_pass) {
  // The width is selected before the strokes because the vglBegin/vglEnd primitives below are
  // drawn with it.
  vglIndexLineWidthi(line_width_index);
  if (halo_pass) {
    // The halo pass sets no colour: the halo mode alone makes the strokes draw as the black halo.
    vgl_set_halo_mode(VGL_HALO_ONLY);
  } else {
    vexUpdateColor(colour_index);
  }
  vgl_for_each_stroke(font, glyph, [&](std::uint16_t mode, std::span<const vgl_stroke_point> points) {
    vglBegin(mode);
    for (std::size_t i = 0; i < points.size(); ++i) {
      // x is the pen plus the scaled stored x; y may be pushed outward at stroke ends and vertical
      // turns.
      vglVertex2f(x + points[i].x * scale.x, vgl_stroke_point_y(points, i, mode, y, scale.y));
    }
    vglEnd();
  });
  return glyph.advance * scale.x;
}

float glf_draw_bitmap_character(vgl_glyph_batch& batch, float x, float y, std::uint16_t code,
                                std::uint32_t slot, bool halo_pass) {
  const vgl_statemachine& sm = vgl_state();
  const vgl_font& font = vgl_current_font(sm);
  // The glyph is looked up by code in the current font, so the caller must have selected the font
  // first.
  return vex_fonts_draw_bitmap_character(batch, font, vgl_glyph_of(font, code), x, y, slot,
                                         vgl_current_text_scale(sm), halo_pass);
}

float glf_draw_bitmap_character(float x, float y, std::uint16_t code, std::uint32_t slot, bool halo_pass) {
  vgl_glyph_batch batch;
  return glf_draw_bitmap_character(batch, x, y, code, slot, halo_pass);
}

float glf_draw_stroke_character(float x, float y, std::uint16_t code, bool halo_pass) {
  const vgl_statemachine& sm = vgl_state();
  const vgl_font& font = vgl_current_font(sm);
  // Line width and colour come from the context's font line-width index and text colour index.
  return vex_fonts_draw_stroke_character(font, vgl_glyph_of(font, code), x, y, vgl_current_text_scale(sm),
                                         sm.text.font_line_width_index, sm.text.text_color_index, halo_pass);
}
