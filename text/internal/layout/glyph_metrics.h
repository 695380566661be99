#ifndef VGL_TEXT_LAYOUT_GLYPH_METRICS_H
#define VGL_TEXT_LAYOUT_GLYPH_METRICS_H

// Glyph look-up and the scale that turns font units (screen pixels) into drawing units.

#include <cstdint>
#include <span>

#include "vgl/font_table.h"

using vgl_codes = std::span<const std::uint16_t>;

// Drawing units per font unit along each axis.
struct vgl_text_scale {
  float x;
  float y;
};

// Two array accesses: the code's glyph number, then its record (glyph 0 when unmapped).
inline const vgl_glyph& vgl_glyph_of(const vgl_font& font, std::uint16_t code) {
  return *vgl_font_glyph(&font, font.glyph_map[code]);
}

#endif
