/*
 * Serialises fonts and coded pages into one byte table in the layout of vgl/font_table.h:
 * write_font_table first sums every section's size to fix each offset, then fills a zeroed buffer.
 * make_font_record builds each fixed-size font record, including its glyph map from code to glyph
 * number, and put copies records into the buffer by memcpy.
 */
#include "table_writer.h"

#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "harrow/fonts/font_catalogue.h"

namespace fontgen {

namespace {

// Copied into every font record as it stands.
constexpr std::array<std::uint8_t, 7> kUnused70Bytes = {0, 1, 0, 0, 0, 0, 0};

std::uint32_t checked_u32(std::size_t value, const char* what) {
  // Every size and offset is stored as 32 bits in the table.
  if (value > std::numeric_limits<std::uint32_t>::max())
    throw std::invalid_argument(std::string(what) + " does not fit 32 bits");
  return static_cast<std::uint32_t>(value);
}

template <typename Record>
void put(std::vector<std::uint8_t>& table, std::size_t offset, const Record& record) {
  // Callers pass offsets computed from the final table size, so each record lies inside the
  // buffer.
  std::memcpy(table.data() + offset, &record, sizeof(Record));
}

void fill_glyph_map(vgl_font& record, const TableFont& font) {
  // Glyph 0 is never mapped: a map entry of 0 means no glyph, which is also how a second use of a
  // code is caught.
  for (std::size_t number = 1; number < font.glyphs.size(); ++number) {
    const std::uint32_t code = font.glyphs[number].metrics.code;
    if (code >= VGL_GLYPH_MAP_SIZE || record.glyph_map[code] != 0)
      throw std::invalid_argument(font.name + ": code out of range or mapped twice");
    record.glyph_map[code] = static_cast<std::uint16_t>(number);
  }
}

std::unique_ptr<vgl_font> make_font_record(const TableFont& font, std::uint32_t glyph_offset) {
  if (font.name.size() >= VGL_FONT_NAME_SIZE)
    throw std::invalid_argument("font name too long: " + font.name);
  // Glyph numbers are stored as 16 bits and a font needs at least glyph 0.
  if (font.glyphs.empty() || font.glyphs.size() > std::numeric_limits<std::uint16_t>::max())
    throw std::invalid_argument(font.name + ": glyph count out of range");

  // Zeroed bytes also terminate the name, as the check above leaves at least one byte after it.
  auto record = std::make_unique<vgl_font>();  // value-initialised: every byte zero
  std::memcpy(record->name, font.name.data(), font.name.size());
  record->glyph_size = VGL_BITMAP_GLYPH_SIZE;
  record->glyph_count = static_cast<std::uint16_t>(font.glyphs.size());
  record->kind = VGL_FONT_KIND_BITMAP;
  std::memcpy(record->unused_70, kUnused70Bytes.data(), kUnused70Bytes.size());
  // Only the catalogue's halo slot is set; the others stay zero.
  record->halo_slot[harrow::fonts::kHaloWidthSlot] = static_cast<std::uint8_t>(VGL_HALO_IMAGE);
  record->font_metrics[VGL_FONT_METRIC_ASCENDER] = font.metrics.ascender;
  record->font_metrics[VGL_FONT_METRIC_DESCENDER] = font.metrics.descender;
  record->font_metrics[VGL_FONT_METRIC_LINE_HEIGHT] = font.metrics.line_height;
  record->font_metrics[VGL_FONT_METRIC_MAX_ADVANCE] = font.metrics.max_advance;
  // Relative to the font record itself, not to the table start.
  record->glyph_offset = glyph_offset;
  fill_glyph_map(*record, font);
  return record;
}

}  // namespace

std::vector<std::uint8_t> write_font_table(std::span<const TableFont> fonts,
                                           std::span<const CodedPage> pages) {
  const std::size_t textures_offset = vgl_font_set_textures_offset(checked_u32(fonts.size(), "font count"));
  // Sections follow one another in the order header, font records, page descriptors, glyph
  // records, page data.
  const std::size_t glyphs_offset = textures_offset + pages.size() * VGL_FONT_TEXTURE_SIZE;
  std::size_t texture_data_offset = glyphs_offset;
  for (const TableFont& font : fonts)
    texture_data_offset += font.glyphs.size() * sizeof(vgl_bitmap_glyph);
  std::size_t pages_end = texture_data_offset;
  for (const CodedPage& page : pages)
    pages_end += page.coded.size();
  // Rounded up to a multiple of four: 1001 bytes of content give a 1004-byte table, the tail left
  // zero.
  const std::size_t table_size = (pages_end + 3) / 4 * 4;

  std::vector<std::uint8_t> table(table_size, 0);
  put(table, 0,
      vgl_font_set{checked_u32(table_size, "table size"), checked_u32(fonts.size(), "font count"),
                   checked_u32(pages.size(), "page count"),
                   checked_u32(texture_data_offset, "page data offset")});

  std::size_t glyph_cursor = glyphs_offset;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const std::size_t record_offset = VGL_FONT_SET_HEADER_SIZE + i * VGL_FONT_RECORD_SIZE;
    put(table, record_offset,
        *make_font_record(fonts[i], checked_u32(glyph_cursor - record_offset, "glyph offset")));
    for (const vgl_bitmap_glyph& glyph : fonts[i].glyphs) {
      // Glyph records of all fonts are laid end to end in font order, so each font's glyphs follow
      // those of the one before.
      put(table, glyph_cursor, glyph);
      glyph_cursor += sizeof glyph;
    }
  }

  std::size_t data_cursor = texture_data_offset;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const CodedPage& page = pages[k];
    put(table, textures_offset + k * VGL_FONT_TEXTURE_SIZE,
        vgl_font_texture{page.width, page.height, checked_u32(page.coded.size(), "page size")});
    // Page data follows in page order, in the same order as the descriptors.
    std::memcpy(table.data() + data_cursor, page.coded.data(), page.coded.size());
    data_cursor += page.coded.size();
  }
  return table;
}

}  // namespace fontgen
