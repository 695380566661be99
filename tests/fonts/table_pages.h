#ifndef HARROW_TESTS_FONTS_TABLE_PAGES_H
#define HARROW_TESTS_FONTS_TABLE_PAGES_H

// Decoded texture pages of a font table, for checking glyph images pixel by pixel.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "harrow/fonts/page_rle.h"
#include "vgl/font_table.h"

namespace fonts_test {

// The size of the texture work buffer the loader decodes into.
inline constexpr std::size_t kWorkBufferBytes = std::size_t{1024} * 1024 * 4;

struct DecodedPage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> packed;  // as decoded: two 4-bit pixels per byte
  harrow::fonts::page_decode_result result{};

  // 4-bit alpha of pixel (x, y), y counted from the bottom row.
  std::uint8_t alpha(std::uint32_t x, std::uint32_t y) const {
    const std::size_t pixel = std::size_t{y} * width + x;
    const std::uint8_t byte = packed[pixel / 2];
    return pixel % 2 == 0 ? byte >> 4 : byte & 0x0F;
  }
};

// Walks the coded pages from texture_data_offset and decodes each into a work-buffer-sized
// block, as the loader does.
inline std::vector<DecodedPage> decode_pages(const vgl_font_set* table) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(table);
  const vgl_font_texture* descriptors = vgl_font_set_textures(table);
  std::vector<DecodedPage> pages;
  std::size_t offset = table->texture_data_offset;
  for (std::uint32_t k = 0; k < table->texture_count; ++k) {
    DecodedPage page{
        descriptors[k].width, descriptors[k].height, std::vector<std::uint8_t>(kWorkBufferBytes), {}};
    page.result = harrow::fonts::decode_page_rle({bytes + offset, descriptors[k].data_size}, page.packed);
    page.packed.resize(page.result.written);
    offset += descriptors[k].data_size;
    pages.push_back(std::move(page));
  }
  return pages;
}

// Decoded once per test program: the table never changes.
inline const std::vector<DecodedPage>& program_pages(const vgl_font_set* table) {
  static const std::vector<DecodedPage> pages = decode_pages(table);
  return pages;
}

}  // namespace fonts_test

#endif
