#include "layout/measure.h"

#include <algorithm>

float vgl_measure_width(const vgl_font& font, vgl_codes codes, float sx, bool last_ink) {
  float width = 0.0f;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const vgl_glyph& glyph = vgl_glyph_of(font, codes[i]);
    const bool ink = last_ink && i + 1 == codes.size();
    width += (ink ? glyph.width : glyph.advance) * sx;
  }
  return width;
}

float vgl_measure_height(const vgl_font& font, vgl_codes codes, float sy) {
  float height = 0.0f;
  for (std::uint16_t code : codes) {
    height = std::max(height, vgl_glyph_of(font, code).height * sy);
  }
  return height;
}

float vgl_measure_widest_advance(const vgl_font& font, vgl_codes codes, float sx) {
  float advance = 0.0f;
  for (std::uint16_t code : codes) {
    advance = std::max(advance, vgl_glyph_of(font, code).advance * sx);
  }
  return advance;
}

float vgl_measure_line_gap(const vgl_font& font, vgl_codes codes, float sy) {
  float gap = 0.0f;
  for (std::uint16_t code : codes) {
    gap = std::max(gap, vgl_glyph_of(font, code).line_gap * sy);
  }
  return gap;
}

void vgl_add_to_run(const vgl_glyph& glyph, bool not_last, vgl_text_scale scale, vgl_run_size& size) {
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
