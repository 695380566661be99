#ifndef VGL_TEXT_ATTRIBUTES_FONT_TABLE_READER_H
#define VGL_TEXT_ATTRIBUTES_FONT_TABLE_READER_H

// Reads a font table of either layout without trusting it: every record, glyph, glyph-map
// entry and stroke the text code may reach is checked to lie inside the table's declared size,
// and each page is located only when its coded bytes are known to be there.
//
// Standalone layout: the pages lie inside the table, back to back from texture_data_offset.
// Plug-in layout: each 24-byte page descriptor carries the address of its page (a 64-bit
// pointer; the 32-bit layout had a 4-byte address in a 16-byte descriptor), so every
// glyph_offset of a 64-bit plug-in table is 12 x texture_count larger than in the standalone
// layout, and table_size counts the 64-bit header, records, descriptors and glyphs.

#include <cstdint>
#include <optional>
#include <span>

#include "vgl/font.h"
#include "vgl/font_table.h"

struct vgl_font_page {
  std::uint32_t width;
  std::uint32_t height;
  std::span<const std::uint8_t> coded;  // empty when the page's bytes are missing
  bool bytes_present;                   // the coded bytes lie where the table says
};

// The fonts and pages of a table that passed the checks.
class vgl_font_table_reader {
 public:
  // Nothing when the table's records, glyphs or strokes do not fit its size, or the plug-in
  // table's version is not VGL_PLUGIN_FONT_TABLE_VERSION.
  static std::optional<vgl_font_table_reader> open(const vgl_loadable_font_set* table);

  const vgl_font* fonts() const;
  std::uint32_t font_count() const { return font_count_; }
  // Pages the context keeps (at most VGL_FONT_TEXTURE_SLOTS).
  std::uint32_t page_count() const { return page_count_; }
  // Page `index`; pages are read in order 0, 1, ... (the standalone layout walks them).
  vgl_font_page next_page();

 private:
  explicit vgl_font_table_reader(const vgl_loadable_font_set* table);

  const std::uint8_t* base_;
  std::uint64_t table_size_;
  std::uint32_t font_count_;
  std::uint32_t page_count_;
  std::uint32_t next_page_ = 0;
  std::uint64_t next_page_offset_ = 0;  // standalone layout: where the next page's bytes start
};

#endif
