#ifndef HARROW_FONTS_FONT_CATALOGUE_H
#define HARROW_FONTS_FONT_CATALOGUE_H

// What the shipped font table holds: six pixel sizes of Liberation Sans Regular, each mapping
// the same character codes, on four shared texture pages.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vgl/font_table.h"

namespace harrow::fonts {

inline constexpr std::string_view kFamilyName = "Liberation Sans";
inline constexpr std::array<std::uint32_t, 6> kPixelSizes = {12, 16, 20, 26, 34, 52};

inline constexpr std::uint32_t kPageSide = 1024;  // pixels, square pages
inline constexpr std::uint32_t kPageCount = 4;
inline constexpr std::size_t kPackedPageBytes = std::size_t{kPageSide} * kPageSide / 2;

// The width slot whose halo pass draws the grown image (image 1).
inline constexpr std::size_t kHaloWidthSlot = 3;

struct code_range {
  std::uint16_t first;
  std::uint16_t last;  // inclusive
};

// Every font maps exactly these codes, in ascending order, to glyphs 1..655.
inline constexpr std::array<code_range, 95> kMappedCodeRanges = {{
    {0x0020, 0x007E}, {0x00A0, 0x017F}, {0x0192, 0x0192}, {0x01FA, 0x01FF}, {0x02C6, 0x02C7},
    {0x02C9, 0x02C9}, {0x02D8, 0x02DD}, {0x037E, 0x037E}, {0x0384, 0x038A}, {0x038C, 0x038C},
    {0x038E, 0x03A1}, {0x03A3, 0x03CE}, {0x0401, 0x040C}, {0x040E, 0x044F}, {0x0451, 0x045C},
    {0x045E, 0x045F}, {0x0490, 0x0491}, {0x1E80, 0x1E85}, {0x1EF2, 0x1EF3}, {0x2013, 0x2015},
    {0x2017, 0x201E}, {0x2020, 0x2022}, {0x2026, 0x2026}, {0x2030, 0x2030}, {0x2032, 0x2033},
    {0x2039, 0x203A}, {0x203C, 0x203C}, {0x203E, 0x203E}, {0x2044, 0x2044}, {0x207F, 0x207F},
    {0x20A3, 0x20A4}, {0x20A7, 0x20A7}, {0x20AC, 0x20AC}, {0x2105, 0x2105}, {0x2113, 0x2113},
    {0x2116, 0x2116}, {0x2122, 0x2122}, {0x2126, 0x2126}, {0x212E, 0x212E}, {0x215B, 0x215E},
    {0x2190, 0x2195}, {0x21A8, 0x21A8}, {0x2202, 0x2202}, {0x2206, 0x2206}, {0x220F, 0x220F},
    {0x2211, 0x2212}, {0x2215, 0x2215}, {0x2219, 0x221A}, {0x221E, 0x221F}, {0x2229, 0x2229},
    {0x222B, 0x222B}, {0x2248, 0x2248}, {0x2260, 0x2261}, {0x2264, 0x2265}, {0x2302, 0x2302},
    {0x2310, 0x2310}, {0x2320, 0x2321}, {0x2500, 0x2500}, {0x2502, 0x2502}, {0x250C, 0x250C},
    {0x2510, 0x2510}, {0x2514, 0x2514}, {0x2518, 0x2518}, {0x251C, 0x251C}, {0x2524, 0x2524},
    {0x252C, 0x252C}, {0x2534, 0x2534}, {0x253C, 0x253C}, {0x2550, 0x256C}, {0x2580, 0x2580},
    {0x2584, 0x2584}, {0x2588, 0x2588}, {0x258C, 0x258C}, {0x2590, 0x2593}, {0x25A0, 0x25A1},
    {0x25AA, 0x25AC}, {0x25B2, 0x25B2}, {0x25BA, 0x25BA}, {0x25BC, 0x25BC}, {0x25C4, 0x25C4},
    {0x25CA, 0x25CB}, {0x25CF, 0x25CF}, {0x25D8, 0x25D9}, {0x25E6, 0x25E6}, {0x263A, 0x263C},
    {0x2640, 0x2640}, {0x2642, 0x2642}, {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666},
    {0x266A, 0x266B}, {0xF001, 0xF001}, {0xF002, 0xF002}, {0xF005, 0xF005}, {0xFB01, 0xFB02},
}};

inline constexpr std::size_t kMappedCodeCount = [] {
  std::size_t count = 0;
  for (const code_range& range : kMappedCodeRanges)
    count += range.last - range.first + 1u;
  return count;
}();
static_assert(kMappedCodeCount == 655);

inline constexpr bool kRangesAscending = [] {
  for (std::size_t i = 0; i < kMappedCodeRanges.size(); ++i) {
    if (kMappedCodeRanges[i].first > kMappedCodeRanges[i].last)
      return false;
    if (i > 0 && kMappedCodeRanges[i - 1].last >= kMappedCodeRanges[i].first)
      return false;
  }
  return true;
}();
static_assert(kRangesAscending, "glyph numbers follow code order");

// The mapped codes in ascending order: code kMappedCodes[i] is glyph i + 1.
inline constexpr std::array<std::uint16_t, kMappedCodeCount> kMappedCodes = [] {
  std::array<std::uint16_t, kMappedCodeCount> codes{};
  std::size_t next = 0;
  for (const code_range& range : kMappedCodeRanges)
    for (std::uint32_t code = range.first; code <= range.last; ++code)
      codes[next++] = static_cast<std::uint16_t>(code);
  return codes;
}();

// Glyph records per font: the missing-character glyph, then one per mapped code.
inline constexpr std::size_t kGlyphsPerFont = kMappedCodeCount + 1;

// The glyph records follow the page descriptors directly (no stroke data), so the coded pages
// start at this offset; readers of the table rely on it.
inline constexpr std::uint32_t kTextureDataOffset = 1086424;
static_assert(vgl_font_set_textures_offset(kPixelSizes.size()) + kPageCount * VGL_FONT_TEXTURE_SIZE +
                  kPixelSizes.size() * kGlyphsPerFont * VGL_BITMAP_GLYPH_SIZE ==
              kTextureDataOffset);

}  // namespace harrow::fonts

#endif
