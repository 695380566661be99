/*
 * Renders one pixel size of a face into a FontSource: render_font sets the size, reads the size
 * metrics, then turns the face's glyph 0 and each catalogue code into a FontGlyph through
 * make_glyph. make_glyph derives the glyph's box from the rendered bitmap and builds two images,
 * the plain bitmap and a halo grown from it by halo_bitmap. Glyph order follows the catalogue's
 * code list, which later steps rely on for glyph numbering.
 */
#include "font_source.h"

#include <algorithm>
#include <stdexcept>

#include "harrow/fonts/font_catalogue.h"

namespace fontgen {

namespace {

// A glyph without ink, such as a space, keeps zero width and height and two empty images, so it
// only advances the pen.
FontGlyph make_glyph(std::uint32_t code, const RenderedGlyph& rendered) {
  FontGlyph glyph;
  glyph.code = code;
  glyph.advance = rendered.advance;
  if (rendered.has_ink()) {
    // Pen to the right edge of the ink: with left 1 and 7 columns the width is 8.
    glyph.width = static_cast<float>(rendered.left + rendered.columns);
    glyph.height = static_cast<float>(rendered.top);
    glyph.images[0] = plain_bitmap(rendered);
    glyph.images[1] = halo_bitmap(glyph.images[0]);
  }
  return glyph;
}

// Always four hex digits: code 0x20AC gives "U+20AC".
std::string hex_code(std::uint32_t code) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "U+";
  for (int shift = 12; shift >= 0; shift -= 4)
    text += kDigits[(code >> shift) & 0xF];
  return text;
}

}  // namespace

Bitmap plain_bitmap(const RenderedGlyph& glyph) {
  // The bottom edge is the top less the rows: top 10 with 13 rows puts the bottom at -3, below the
  // baseline.
  return {glyph.left, glyph.top - glyph.rows, glyph.columns, glyph.rows, glyph.alpha};
}

Bitmap halo_bitmap(const Bitmap& plain) {
  if (plain.empty())
    return {};
  // One pixel more on every side, so a 5 x 7 plain image gives a 7 x 9 halo placed one pixel
  // further left and down.
  Bitmap halo{plain.left - 1, plain.bottom - 1, plain.columns + 2, plain.rows + 2, {}};
  halo.alpha.assign(static_cast<std::size_t>(halo.columns) * static_cast<std::size_t>(halo.rows), 0);
  for (int row = 0; row < halo.rows; ++row) {
    for (int column = 0; column < halo.columns; ++column) {
      std::uint8_t strongest = 0;
      // Halo pixel (column, row) covers plain pixels column-2..column, row-2..row.
      for (int y = std::max(row - 2, 0); y <= std::min(row, plain.rows - 1); ++y)
        for (int x = std::max(column - 2, 0); x <= std::min(column, plain.columns - 1); ++x)
          strongest = std::max(strongest, plain.at(x, y));
      halo.alpha[static_cast<std::size_t>(row) * static_cast<std::size_t>(halo.columns) +
                 static_cast<std::size_t>(column)] = strongest;
    }
  }
  return halo;
}

FontSource render_font(FreeTypeFace& face, std::uint32_t pixel_size) {
  // Must come first, since the metrics and every render below depend on the current pixel size.
  face.set_pixel_size(pixel_size);
  FontSource font;
  font.name = std::string(harrow::fonts::kFamilyName) + std::to_string(pixel_size);
  font.pixel_size = pixel_size;
  font.metrics = face.size_metrics();
  font.glyphs.reserve(harrow::fonts::kGlyphsPerFont);
  // Glyph index 0 is the face's own missing-character glyph, stored as code 0 ahead of the mapped
  // codes.
  font.glyphs.push_back(make_glyph(0, face.render(0)));
  for (std::uint16_t code : harrow::fonts::kMappedCodes) {
    const std::uint32_t index = face.glyph_index(code);
    // Index 0 means the face lacks the code; the run stops rather than emit a font with a hole in
    // it.
    if (index == 0)
      throw std::runtime_error("the font has no glyph for " + hex_code(code));
    font.glyphs.push_back(make_glyph(code, face.render(index)));
  }
  return font;
}

}  // namespace fontgen
