#ifndef VGL_FONT_TABLE_H
#define VGL_FONT_TABLE_H

// Record types of the font table: one contiguous, read-only block holding every font record,
// every glyph's metrics, the stroke data of stroke fonts and the run-length coded texture
// pages of bitmap fonts. All values are little-endian; offsets are in bytes.
//
// Two layouts exist:
//  - the standalone layout (harrowPanel and glyphbank): `vgl_font_set` header, the font
//    records, 12-byte page descriptors, glyph records and stroke data, then the coded pages
//    back to back from `texture_data_offset`. This layout is byte-exact.
//  - the plug-in layout (PNL1_harrowPanel): `vgl_plugin_font_set` header, the same font
//    records, page descriptors carrying the address of their page, the same glyph records.

#include <bit>
#include <cstddef>
#include <cstdint>

// NOLINTBEGIN(readability-identifier-naming): the font table's interface

static_assert(std::endian::native == std::endian::little,
              "the font table is little-endian and is read in place");

inline constexpr std::uint32_t VGL_FONT_SET_HEADER_SIZE = 16;
inline constexpr std::uint32_t VGL_FONT_RECORD_SIZE = 131204;
inline constexpr std::uint32_t VGL_FONT_TEXTURE_SIZE = 12;
inline constexpr std::uint32_t VGL_GLYPH_HEADER_SIZE = 20;
inline constexpr std::uint32_t VGL_GLYPH_IMAGE_SIZE = 28;
inline constexpr std::uint32_t VGL_BITMAP_GLYPH_SIZE = 76;
inline constexpr std::uint32_t VGL_STROKE_GLYPH_SIZE = 24;

inline constexpr std::uint32_t VGL_FONT_NAME_SIZE = 64;
inline constexpr std::uint32_t VGL_GLYPH_MAP_SIZE = 65536;  // one entry per 16-bit code
inline constexpr std::uint32_t VGL_WIDTH_SLOT_COUNT = 9;
inline constexpr std::uint32_t VGL_FONT_TEXTURE_SLOTS = 1024;  // pages beyond are ignored
inline constexpr std::uint16_t VGL_FONT_KIND_BITMAP = 0;       // any other kind: stroke font
inline constexpr std::uint32_t VGL_PLUGIN_FONT_TABLE_VERSION = 660;

// Header of the standalone layout. The font records follow at offset 16.
struct vgl_font_set {
  std::uint32_t table_size;  // whole table including the coded pages
  std::uint32_t font_count;
  std::uint32_t texture_count;
  std::uint32_t texture_data_offset;  // from the table start to the first coded page
};

// Page descriptor of the standalone layout; page k's coded bytes follow page k-1's.
struct vgl_font_texture {
  std::uint32_t width;      // pixels
  std::uint32_t height;     // pixels
  std::uint32_t data_size;  // bytes of run-length coded data
};

struct vgl_font {
  char name[VGL_FONT_NAME_SIZE];  // NUL-padded
  std::uint16_t glyph_size;       // bytes per glyph record
  std::uint16_t glyph_count;
  std::uint16_t kind;                             // VGL_FONT_KIND_BITMAP or a stroke font
  std::uint8_t unused_70[7];                      // never read; our generator writes 00 01 00 00 00 00 00
  std::uint8_t image_slot[VGL_WIDTH_SLOT_COUNT];  // image drawn in the main pass, per slot
  std::uint8_t halo_slot[VGL_WIDTH_SLOT_COUNT];   // image drawn in the halo pass; 0 = none
  std::uint8_t unused_95[5];
  float underline_position;                     // font units above the baseline (negative = below)
  float strikeout_position;                     // font units above the baseline
  float font_metrics[4];                        // never read by the library; see VGL_FONT_METRIC_*
  std::uint32_t glyph_offset;                   // first glyph record, from the start of this record
  std::uint32_t stroke_offset;                  // stroke data, from the start of this record; 0 for bitmaps
  std::uint16_t glyph_map[VGL_GLYPH_MAP_SIZE];  // glyph number per code; 0 = missing glyph
};

// Meaning our generator gives the four font-wide metrics (pixels).
enum vgl_font_metric : std::uint32_t {
  VGL_FONT_METRIC_ASCENDER = 0,   // baseline to the top of the tallest glyphs
  VGL_FONT_METRIC_DESCENDER = 1,  // baseline to the bottom of the deepest glyphs (negative)
  VGL_FONT_METRIC_LINE_HEIGHT = 2,
  VGL_FONT_METRIC_MAX_ADVANCE = 3,
};

// Common head of every glyph record (`glyph_size` bytes long in total).
struct vgl_glyph {
  std::uint32_t code;  // the code that maps to this glyph; 0 for glyph 0
  float width;         // ink width: used instead of `advance` for the last code of a run
  float height;        // top of the ink above the baseline (negative for glyphs below it)
  float advance;       // pen advance
  float line_gap;      // extra vertical space below the glyph in multi-line layout
};

// One image of a bitmap glyph, cut from a texture page.
struct vgl_glyph_image {
  std::int16_t x_offset;  // lower-left corner relative to the pen, pixels
  std::int16_t y_offset;
  std::uint16_t pixel_width;
  std::uint16_t pixel_height;
  std::uint32_t texture_index;  // page
  float s0, t0;                 // lower-left texture coordinates, 0..1
  float s1, t1;                 // upper-right texture coordinates, 0..1
};

// Bitmap glyph with two images: 0 the plain glyph, 1 the glyph grown by one pixel on every
// side for the halo. Records with another `glyph_size` carry (glyph_size - 20) / 28 images.
inline constexpr std::uint32_t VGL_PLAIN_IMAGE = 0;
inline constexpr std::uint32_t VGL_HALO_IMAGE = 1;
struct vgl_bitmap_glyph {
  vgl_glyph metrics;
  vgl_glyph_image images[2];
};

struct vgl_stroke_glyph {
  vgl_glyph metrics;
  std::uint32_t strokes;  // offset of this glyph's strokes from the font's stroke data
};

// Stroke data of one glyph: a uint32 stroke count, then per stroke this head followed by
// `point_count` points (font units, relative to the pen).
struct vgl_stroke_head {
  std::uint16_t mode;  // primitive mode of vglBegin
  std::uint16_t point_count;
};
struct vgl_stroke_point {
  float x;
  float y;
};

// Plug-in layout. `table_size` counts the table without the pages, which are separate arrays.
struct vgl_plugin_font_set {
  std::uint32_t table_size;
  std::uint32_t version;  // VGL_PLUGIN_FONT_TABLE_VERSION
  std::uint32_t font_count;
  std::uint32_t texture_count;
};

// Plug-in page descriptor. `data` is the address of the page's coded bytes, so it is
// pointer-sized and the descriptor is 24 bytes (4 explicit padding bytes keep `data`
// aligned) instead of 16, and every `glyph_offset` of a 64-bit plug-in table is 12 x
// texture_count larger than in the standalone layout (not 4 x texture_count). The descriptors
// start at 16 + 131204 x font_count, which is 8-aligned only for an even font count, so readers
// copy a descriptor out rather than point at it.
// The plug-in's table (tools/plugin_fonts) keeps this address: `data` points at the page array
// PNL1_harrowPanel_glyphbank_textureN, `glyph_offset` (and a non-zero `stroke_offset`) is the
// standalone value plus 12 x texture_count (48 for the shipped table), and `table_size` counts
// the 64-bit table without its pages (1086472; with 4-byte addresses it would be 1086440).
struct vgl_plugin_font_texture {
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t data_size;
  std::uint32_t unused_12;
  const std::uint8_t* data;  // the page's coded bytes
};

static_assert(sizeof(vgl_font_set) == VGL_FONT_SET_HEADER_SIZE);
static_assert(offsetof(vgl_font_set, table_size) == 0);
static_assert(offsetof(vgl_font_set, font_count) == 4);
static_assert(offsetof(vgl_font_set, texture_count) == 8);
static_assert(offsetof(vgl_font_set, texture_data_offset) == 12);

static_assert(sizeof(vgl_font_texture) == VGL_FONT_TEXTURE_SIZE);
static_assert(offsetof(vgl_font_texture, width) == 0);
static_assert(offsetof(vgl_font_texture, height) == 4);
static_assert(offsetof(vgl_font_texture, data_size) == 8);

static_assert(sizeof(vgl_font) == VGL_FONT_RECORD_SIZE);
static_assert(alignof(vgl_font) == 4);
static_assert(offsetof(vgl_font, name) == 0);
static_assert(offsetof(vgl_font, glyph_size) == 64);
static_assert(offsetof(vgl_font, glyph_count) == 66);
static_assert(offsetof(vgl_font, kind) == 68);
static_assert(offsetof(vgl_font, unused_70) == 70);
static_assert(offsetof(vgl_font, image_slot) == 77);
static_assert(offsetof(vgl_font, halo_slot) == 86);
static_assert(offsetof(vgl_font, unused_95) == 95);
static_assert(offsetof(vgl_font, underline_position) == 100);
static_assert(offsetof(vgl_font, strikeout_position) == 104);
static_assert(offsetof(vgl_font, font_metrics) == 108);
static_assert(offsetof(vgl_font, glyph_offset) == 124);
static_assert(offsetof(vgl_font, stroke_offset) == 128);
static_assert(offsetof(vgl_font, glyph_map) == 132);

static_assert(sizeof(vgl_glyph) == VGL_GLYPH_HEADER_SIZE);
static_assert(offsetof(vgl_glyph, code) == 0);
static_assert(offsetof(vgl_glyph, width) == 4);
static_assert(offsetof(vgl_glyph, height) == 8);
static_assert(offsetof(vgl_glyph, advance) == 12);
static_assert(offsetof(vgl_glyph, line_gap) == 16);

static_assert(sizeof(vgl_glyph_image) == VGL_GLYPH_IMAGE_SIZE);
static_assert(offsetof(vgl_glyph_image, x_offset) == 0);
static_assert(offsetof(vgl_glyph_image, y_offset) == 2);
static_assert(offsetof(vgl_glyph_image, pixel_width) == 4);
static_assert(offsetof(vgl_glyph_image, pixel_height) == 6);
static_assert(offsetof(vgl_glyph_image, texture_index) == 8);
static_assert(offsetof(vgl_glyph_image, s0) == 12);
static_assert(offsetof(vgl_glyph_image, t0) == 16);
static_assert(offsetof(vgl_glyph_image, s1) == 20);
static_assert(offsetof(vgl_glyph_image, t1) == 24);

static_assert(sizeof(vgl_bitmap_glyph) == VGL_BITMAP_GLYPH_SIZE);
static_assert(offsetof(vgl_bitmap_glyph, images) == VGL_GLYPH_HEADER_SIZE);
static_assert(sizeof(vgl_stroke_glyph) == VGL_STROKE_GLYPH_SIZE);
static_assert(offsetof(vgl_stroke_glyph, strokes) == 20);
static_assert(sizeof(vgl_stroke_head) == 4);
static_assert(sizeof(vgl_stroke_point) == 8);

static_assert(sizeof(vgl_plugin_font_set) == VGL_FONT_SET_HEADER_SIZE);
static_assert(offsetof(vgl_plugin_font_set, version) == 4);
static_assert(offsetof(vgl_plugin_font_set, font_count) == 8);
static_assert(offsetof(vgl_plugin_font_set, texture_count) == 12);
static_assert(offsetof(vgl_plugin_font_texture, data_size) == 8);
static_assert(offsetof(vgl_plugin_font_texture, data) == 16);
static_assert(sizeof(vgl_plugin_font_texture) == 16 + sizeof(void*));

// Where the parts of a standalone table lie. These do no bounds checks: the glyph look-up is
// two array accesses. A loader reading a table it did not build checks the offsets against
// `table_size` first.
inline constexpr std::size_t vgl_font_set_textures_offset(std::uint32_t font_count) {
  return VGL_FONT_SET_HEADER_SIZE + std::size_t{font_count} * VGL_FONT_RECORD_SIZE;
}

inline const vgl_font* vgl_font_set_fonts(const vgl_font_set* set) {
  return reinterpret_cast<const vgl_font*>(reinterpret_cast<const std::byte*>(set) +
                                           VGL_FONT_SET_HEADER_SIZE);
}

inline const vgl_font_texture* vgl_font_set_textures(const vgl_font_set* set) {
  return reinterpret_cast<const vgl_font_texture*>(reinterpret_cast<const std::byte*>(set) +
                                                   vgl_font_set_textures_offset(set->font_count));
}

inline const vgl_glyph* vgl_font_glyph(const vgl_font* font, std::uint32_t glyph) {
  return reinterpret_cast<const vgl_glyph*>(reinterpret_cast<const std::byte*>(font) + font->glyph_offset +
                                            std::size_t{glyph} * font->glyph_size);
}

// Images of a bitmap glyph; there are (glyph_size - 20) / 28 of them.
inline const vgl_glyph_image* vgl_glyph_images(const vgl_glyph* glyph) {
  return reinterpret_cast<const vgl_glyph_image*>(reinterpret_cast<const std::byte*>(glyph) +
                                                  VGL_GLYPH_HEADER_SIZE);
}

// NOLINTEND(readability-identifier-naming)
#endif
