#ifndef VGL_STATE_TEXT_STATE_H
#define VGL_STATE_TEXT_STATE_H

#include <array>
#include <cstdint>

#include "vgl/font.h"
#include "vgl/types.h"

// Font index meaning "the default font" / "nothing bound": the public VGL_NO_FONT.
inline constexpr std::int32_t kVglNoFont = VGL_NO_FONT;
inline constexpr std::size_t kVglTextLineTableSize = 256;
inline constexpr std::size_t kVglSeparatorCapacity = 8;

// One line of laid-out text. `first` is the address of the line's first code, so it is
// pointer-sized; the count and the unused word keep their 32 bits.
struct vgl_text_line {
  const std::uint16_t* first;
  std::int32_t code_count;
  std::uint32_t unused;
};

struct vgl_separator_list {
  std::array<std::uint8_t, kVglSeparatorCapacity> codes;
  std::uint32_t count;
};

struct vgl_second_font_attributes {
  std::int32_t color_index;
  std::int32_t font_index;
  std::int32_t font_line_width_index;
};

// Default rich-text attributes, -1 = none.
struct vgl_rich_text_defaults {
  std::int32_t foreground_color;
  std::int32_t background_color;
  std::int32_t font;
  std::int32_t frame_bits;
};

struct vgl_text_state {
  std::int32_t current_font_index;  // kVglNoFont: the default font
  const vgl_font* current_font;
  std::uint32_t bound_font_texture_name;
  std::uint32_t bound_font_texture_index;  // kVglNoFont: nothing bound
  std::uint8_t width_slot_base;
  std::int32_t font_line_width_index;
  std::int32_t text_color_index;
  std::int32_t selected_font_index;  // set by vglIndexFonti
  float align_factor_x;              // 0, 0.5 or 1.0
  float align_factor_y;
  std::uint8_t align_code_x;  // 0..2
  std::uint8_t align_code_y;
  std::int32_t line_feed_count;  // line feeds seen by the last multi-line call
  std::array<vgl_text_line, kVglTextLineTableSize> lines;
  std::uint32_t line_count;  // entries of `lines` filled by the last text-area call
  std::uint8_t encoding;     // VGL_ENCODING_*
  vgl_separator_list word_separators;
  vgl_separator_list line_separators;
  std::uint8_t rich_text_enabled;  // the rich-text attribute flag
  vgl_second_font_attributes second_font;
  vgl_rich_text_defaults rich_text_defaults;
};

#endif
