#include "glyphs/glyph_drawing.h"

#include <algorithm>

#include "gl/gl_table.h"
#include "glyphs/glyph_geometry.h"
#include "glyphs/text_context.h"
#include "state/statemachine.h"
#include "vgl/appearance.h"
#include "vgl/font.h"
#include "vgl/primitives.h"

namespace {

constexpr std::int32_t kQuadVertexCount = 4;

// The quad goes through the context's own vertex and texture-coordinate buffers: no
// primitive is open while text is drawn, and the texture-coordinate array GL reads is the
// context's.
void submit_quad(vgl_statemachine& sm, const vgl_glyph_quad& quad) {
  std::copy(quad.vertices.begin(), quad.vertices.end(), sm.vertices.vertices.begin());
  std::copy(quad.texcoords.begin(), quad.texcoords.end(), sm.vertices.texcoords.begin());
  vexDrawTexVertexArray(GL_TRIANGLE_FAN, kQuadVertexCount, &sm.vertices.vertices[0].x,
                        &sm.vertices.texcoords[0].x);
}

// Without a halo image the halo pass drew the plain glyph in black; the main pass keeps only
// the glyph's solid core on top of it, so the black shows around the glyph.
void submit_quad_alpha_tested(vgl_statemachine& sm, const vgl_glyph_quad& quad) {
  vgl_gl.Enable(GL_ALPHA_TEST);
  submit_quad(sm, quad);
  vgl_gl.Disable(GL_ALPHA_TEST);
}

// The page holds only alpha and the texture environment replaces the colour's alpha with
// it; a translucent text colour is honoured by modulating for this one quad. Both builds do
// this, so the program and the display plug-in draw the same text.
void submit_quad_blended(vgl_statemachine& sm, const vgl_glyph_quad& quad) {
  const bool modulate_for_quad = sm.appearance.texture_modulate == 0 && sm.appearance.gl_color[3] < 1.0f;
  if (modulate_for_quad) {
    vglEnable(VGL_TEXTURE_MODULATE);
  }
  submit_quad(sm, quad);
  if (modulate_for_quad) {
    vglDisable(VGL_TEXTURE_MODULATE);
  }
}

}  // namespace

float vex_fonts_draw_bitmap_character(const vgl_font& font, const vgl_glyph& glyph, float x, float y,
                                      std::uint32_t slot, vgl_text_scale scale, bool halo_pass) {
  vgl_statemachine& sm = vgl_state();
  const vgl_image_choice choice = vgl_choose_glyph_image(font, slot, halo_pass);
  const vgl_glyph_image& image = vgl_glyph_image_or_plain(font, glyph, choice.image);
  const vgl_glyph_quad quad = vgl_glyph_quad_at(image, x, y, scale);
  vexSelectFontTexture(image.texture_index);
  if (!halo_pass && sm.appearance.halo_mode != VGL_HALO_OFF && !choice.slot_has_halo_image) {
    submit_quad_alpha_tested(sm, quad);
  } else {
    submit_quad_blended(sm, quad);
  }
  return glyph.advance * scale.x;
}

float vex_fonts_draw_stroke_character(const vgl_font& font, const vgl_glyph& glyph, float x, float y,
                                      vgl_text_scale scale, std::int32_t line_width_index,
                                      std::int32_t colour_index, bool halo_pass) {
  vglIndexLineWidthi(line_width_index);
  if (halo_pass) {
    vgl_state().appearance.halo_mode = VGL_HALO_ONLY;
  } else {
    vexUpdateColor(colour_index);
  }
  vgl_for_each_stroke(font, glyph, [&](std::uint16_t mode, std::span<const vgl_stroke_point> points) {
    vglBegin(mode);
    for (std::size_t i = 0; i < points.size(); ++i) {
      vglVertex2f(x + points[i].x * scale.x, vgl_stroke_point_y(points, i, mode, y, scale.y));
    }
    vglEnd();
  });
  return glyph.advance * scale.x;
}

float glf_draw_bitmap_character(float x, float y, std::uint16_t code, std::uint32_t slot, bool halo_pass) {
  const vgl_statemachine& sm = vgl_state();
  const vgl_font& font = vgl_current_font(sm);
  return vex_fonts_draw_bitmap_character(font, vgl_glyph_of(font, code), x, y, slot,
                                         vgl_current_text_scale(sm), halo_pass);
}

float glf_draw_stroke_character(float x, float y, std::uint16_t code, bool halo_pass) {
  const vgl_statemachine& sm = vgl_state();
  const vgl_font& font = vgl_current_font(sm);
  return vex_fonts_draw_stroke_character(font, vgl_glyph_of(font, code), x, y, vgl_current_text_scale(sm),
                                         sm.text.font_line_width_index, sm.text.text_color_index, halo_pass);
}
