#ifndef VGL_STATE_RUN_CACHE_STATE_H
#define VGL_STATE_RUN_CACHE_STATE_H

// The text run cache's record: a fixed table of runs (a run of bitmap glyphs composed once,
// pixel for pixel as its glyph quads cover the device, into a texture of its own, drawn
// afterwards as one quad) and where the font pages' coded bytes lie. Owned by the thread drawing with the
// context, like the rest of the record.

#include <array>
#include <cstddef>
#include <cstdint>

#include "vgl/font.h"

inline constexpr std::size_t kVglRunCacheEntries = 32;
// Longer runs are drawn glyph by glyph (the benchmarks' line of panel text has 63 codes).
inline constexpr std::size_t kVglRunCacheMaxCodes = 96;
// Font pages the cache can compose from (the generated table has four).
inline constexpr std::size_t kVglRunCachePages = 16;
// Texels of all run textures together (one byte each) and the largest run, in device pixels.
inline constexpr std::uint32_t kVglRunCacheMaxTexels = 1u << 20;
inline constexpr std::uint32_t kVglRunMaxWidth = 1024;
inline constexpr std::uint32_t kVglRunMaxHeight = 128;

struct vgl_cached_run {
  const vgl_font* font;  // null: the entry is free
  std::uint32_t hash;
  std::uint16_t code_count;
  std::uint8_t image;        // which image of each glyph (plain or halo)
  float pixels_per_texel_x;  // device pixels a glyph texel spans, which the picture depends on
  float pixels_per_texel_y;
  std::array<std::uint16_t, kVglRunCacheMaxCodes> codes;
  std::uint32_t texture;  // GL name; kept for reuse when the entry is dropped
  bool composed;          // false: seen once, not composed yet
  std::uint16_t width;    // device pixels of the ink's box; 0 when the run has no ink
  std::uint16_t height;
  std::int16_t left;  // lower-left pixel of the ink's box relative to the run's origin
  std::int16_t bottom;
  std::uint64_t last_use;
};

struct vgl_run_cache_page {
  const std::uint8_t* coded;  // null: the page cannot be composed from
  std::size_t coded_size;
  std::uint32_t width;
  std::uint32_t height;
};

struct vgl_run_cache_state {
  std::array<vgl_cached_run, kVglRunCacheEntries> runs;
  std::array<vgl_run_cache_page, kVglRunCachePages> pages;
  std::uint64_t clock;        // advances with every look-up
  std::uint32_t texel_count;  // texels of the composed runs
};

#endif
