#ifndef HARROW_FONTGEN_FONT_SOURCE_H
#define HARROW_FONTGEN_FONT_SOURCE_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "freetype_face.h"

namespace fontgen {

// A 4-bit alpha image placed relative to the pen: (left, bottom) is its lower-left corner,
// y up. Rows are stored top first.
struct Bitmap {
  int left = 0;
  int bottom = 0;
  int columns = 0;
  int rows = 0;
  std::vector<std::uint8_t> alpha;

  bool empty() const { return columns == 0 || rows == 0; }
  std::uint8_t at(int column, int row) const {
    return alpha[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(column)];
  }
};

Bitmap plain_bitmap(const RenderedGlyph& glyph);

// The image grown by one pixel on every side: each pixel takes the strongest alpha of its
// 3 x 3 neighbourhood, which gives text a one-pixel outline when drawn behind it.
Bitmap halo_bitmap(const Bitmap& plain);

struct FontGlyph {
  std::uint32_t code = 0;
  float width = 0.0f;   // pen to the right edge of the ink
  float height = 0.0f;  // baseline to the top of the ink
  float advance = 0.0f;
  std::array<Bitmap, 2> images;  // plain, halo
};

struct FontSource {
  std::string name;
  std::uint32_t pixel_size = 0;
  SizeMetrics metrics;
  std::vector<FontGlyph> glyphs;  // glyph 0 (missing character), then the mapped codes

  // Extra vertical space below every glyph in multi-line text: the line height less the
  // ascender, the same for every glyph so that lines keep one pitch.
  float line_gap() const { return metrics.line_height - metrics.ascender; }
};

// Renders the missing-character glyph and every mapped code at one pixel size.
// Throws std::runtime_error when the face lacks a mapped code.
FontSource render_font(FreeTypeFace& face, std::uint32_t pixel_size);

}  // namespace fontgen

#endif
