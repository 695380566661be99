#ifndef VGL_STATE_RESOURCE_STATE_H
#define VGL_STATE_RESOURCE_STATE_H

#include <array>
#include <cstdint>

#include "vgl/types.h"

inline constexpr std::size_t kVglFontTextureSlots = 1024;

// Caller-owned tables, referenced and never copied.
struct vgl_resource_state {
  const vgl_color* colors;
  std::uint32_t color_count;
  const vgl_line_stipple* stipples;
  std::uint32_t stipple_count;
  const vgl_line_width* line_widths;
  std::uint32_t line_width_count;
  const vgl_font* fonts;  // first font record of the loaded table, null when none
  std::uint32_t font_count;
  std::array<std::uint32_t, kVglFontTextureSlots> font_texture_names;  // GL names, 0 = none
  vgl_texture* textures;
  std::uint32_t texture_count;
};

#endif
