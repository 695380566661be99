#ifndef VGL_TEXT_ATTRIBUTES_DEFAULT_FONT_H
#define VGL_TEXT_ATTRIBUTES_DEFAULT_FONT_H

// The built-in default font: a one-font table in the standalone layout whose only glyph is an
// empty box, drawn for every code when no font (or a bad font index) is selected.

#include <array>
#include <cstddef>
#include <cstdint>

#include "vgl/font_table.h"

struct vgl_default_font_set {
  vgl_font_set header;
  vgl_font font;
  vgl_stroke_glyph missing_glyph;
  // Stroke data of the missing glyph: one closed stroke of four points.
  std::uint32_t stroke_count;
  vgl_stroke_head box_head;
  std::array<vgl_stroke_point, 4> box;
};

inline constexpr std::uint32_t kVglDefaultFontTableSize = 131284;
static_assert(sizeof(vgl_default_font_set) == kVglDefaultFontTableSize);
static_assert(offsetof(vgl_default_font_set, font) == VGL_FONT_SET_HEADER_SIZE);
static_assert(offsetof(vgl_default_font_set, missing_glyph) ==
              VGL_FONT_SET_HEADER_SIZE + VGL_FONT_RECORD_SIZE);
static_assert(offsetof(vgl_default_font_set, stroke_count) ==
              VGL_FONT_SET_HEADER_SIZE + VGL_FONT_RECORD_SIZE + VGL_STROKE_GLYPH_SIZE);

// NOLINTNEXTLINE(readability-identifier-naming): the graphics library's interface
extern "C" const vgl_default_font_set vex_default_font;

#endif
