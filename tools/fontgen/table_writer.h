#ifndef HARROW_FONTGEN_TABLE_WRITER_H
#define HARROW_FONTGEN_TABLE_WRITER_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "freetype_face.h"
#include "vgl/font_table.h"

namespace fontgen {

// A bitmap font ready for the table: its glyph records carry their metrics and images.
struct TableFont {
  std::string name;
  SizeMetrics metrics;
  std::vector<vgl_bitmap_glyph> glyphs;  // glyph 0 first; codes ascending after it
};

struct CodedPage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> coded;
};

// Lays out a table in the standalone layout: header, font records, page descriptors, glyph
// records of every font in font order, the coded pages, zero padding to a multiple of four.
// Throws std::invalid_argument for input the layout cannot hold.
std::vector<std::uint8_t> write_font_table(std::span<const TableFont> fonts,
                                           std::span<const CodedPage> pages);

}  // namespace fontgen

#endif
