#ifndef VGL_STATE_APPEARANCE_STATE_H
#define VGL_STATE_APPEARANCE_STATE_H

#include <array>
#include <cstdint>

#include "vgl/types.h"

// Sentinel of the bound-GL-texture cache: nothing bound yet.
inline constexpr std::uint32_t kVglNoBoundGlTexture = 0xFFFF;
inline constexpr std::uint8_t kVglTextureEnvReplace = 0;
inline constexpr std::uint8_t kVglTextureEnvModulate = 1;
inline constexpr std::uint8_t kVglTextureEnvUnknown = 0xFF;

struct vgl_appearance_state {
  std::uint8_t render_mode;  // VGL_RENDER_RAW or VGL_RENDER_SMOOTH
  std::int32_t line_width_index;
  float last_gl_line_width;  // last width given to glLineWidth, 0 forces the next one
  float line_width;          // current line width in pixels
  std::int32_t color_index;
  const vgl_line_stipple* stipple;  // current stipple entry
  std::uint8_t stipple_active;
  std::uint8_t transparency;      // 0 invisible .. 255 opaque
  std::array<float, 4> gl_color;  // cached GL colour
  std::uint8_t halo_mode;
  std::uint8_t polygon_smooth;
  std::uint8_t texture_enabled;
  std::uint8_t texture_modulate;
  // Cached GL enables.
  std::uint8_t gl_texture_2d_enabled;
  std::uint8_t gl_blend_enabled;
  std::uint8_t gl_stencil_test_enabled;
  std::uint8_t gl_scissor_test_enabled;
  std::uint8_t inverse_video;
  std::uint8_t line_caps;  // 1 round caps
  // Cached GL texture environment mode: kVglTextureEnvReplace, kVglTextureEnvModulate or
  // kVglTextureEnvUnknown.
  std::uint8_t gl_texture_env;
  std::uint32_t bound_gl_texture;  // kVglNoBoundGlTexture when unknown
};

#endif
