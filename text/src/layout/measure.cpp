/*
 * Measures runs of codes in one font: widths sum scaled advances, while height, widest advance and
 * line gap take the largest scaled glyph field; vgl_add_to_run builds the same run size one glyph
 * at a time.
 */
#include "layout/measure.h"

#include <algorithm>

namespace {

// The largest scaled value of one glyph field over the codes, starting from 0.
float largest(const vgl_font& font, vgl_codes codes, float vgl_glyph::*field, float scale) {
  float result = 0.0f;
  for (std::uint16_t code : codes) {
    // Starting from 0 gives 0 for an empty run and lets no negative field value win.
    result = std::max(result, vgl_glyph_of(font, code).*field * scale);
  }
  return result;
}

}  // namespace

float vgl_measure_width(const vgl_font& font, vgl_codes codes, float sx, bool last_ink) {
  float width = 0.0f;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const vgl_glyph& glyph = vgl_glyph_of(font, codes[i]);
    // Example: advances 5 and 6, last ink width 4, sx 1: 5 + 4 = 9 with last_ink, 11 without.
    const bool ink = last_ink && i + 1 == codes.size();
    width += (ink ? glyph.width : glyph.advance) * sx;
  }
  return width;
}

float vgl_measure_height(const vgl_font& font, vgl_codes codes, float sy) {
  return largest(font, codes, &vgl_glyph::height, sy);
}

float vgl_measure_widest_advance(const vgl_font& font, vgl_codes codes, float sx) {
  return largest(font, codes, &vgl_glyph::advance, sx);
}

float vgl_measure_line_gap(const vgl_font& font, vgl_codes codes, float sy) {
  return largest(font, codes, &vgl_glyph::line_gap, sy);
}

void vgl_add_to_run(const vgl_glyph& glyph, bool not_last, vgl_text_scale scale, vgl_run_size& size) {
  // To match vgl_measure_run, a caller adding glyphs one by one passes not_last false only for the
  // final glyph.
  size.width += (not_last ? glyph.advance : glyph.width) * scale.x;
  size.height = std::max(size.height, glyph.height * scale.y);
}

vgl_run_size vgl_measure_run(const vgl_font& font, vgl_codes codes, vgl_text_scale scale) {
  vgl_run_size size{0.0f, 0.0f};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    vgl_add_to_run(vgl_glyph_of(font, codes[i]), i + 1 < codes.size(), scale, size);
  }
  return size;
}
