// The binding layer: the library's copy of the GL colour, of four capabilities and of the
// bound texture, so that a GL call is made only when the value changes.
//
// While a static sequence is recorded every call reaches GL, so the display list holds the
// complete state, and the caches are left alone: GL_COMPILE records commands without
// executing them, so GL still holds what the caches say.

#include <bit>
#include <cstdint>

#include "appearance/appearance_internal.h"
#include "gl/gl_table.h"
#include "vgl/appearance.h"

namespace {

constexpr float kOneOver255 = 0.003921568859368563f;

bool same_bits(const std::array<float, 4>& cached, const float* rgba) {
  for (std::size_t i = 0; i < cached.size(); ++i) {
    if (std::bit_cast<std::uint32_t>(cached[i]) != std::bit_cast<std::uint32_t>(rgba[i])) {
      return false;
    }
  }
  return true;
}

// Whether GL must be told; updates the cache when it must (outside recording).
bool color_changes(vgl_statemachine& sm, const float* rgba) {
  if (vgl_recording_static_sequence(sm)) {
    return true;
  }
  std::array<float, 4>& cached = sm.appearance.gl_color;
  if (same_bits(cached, rgba)) {
    return false;
  }
  cached = {rgba[0], rgba[1], rgba[2], rgba[3]};
  return true;
}

std::uint8_t* cached_enable(vgl_appearance_state& a, std::uint32_t gl_cap) {
  switch (gl_cap) {
    case GL_TEXTURE_2D:
      return &a.gl_texture_2d_enabled;
    case GL_BLEND:
      return &a.gl_blend_enabled;
    case GL_STENCIL_TEST:
      return &a.gl_stencil_test_enabled;
    case GL_SCISSOR_TEST:
      return &a.gl_scissor_test_enabled;
    default:
      return nullptr;
  }
}

void set_capability(std::uint32_t gl_cap, bool on) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  std::uint8_t* cached = cached_enable(sm.appearance, gl_cap);
  const std::uint8_t wanted = on ? 1 : 0;
  if (cached != nullptr && !vgl_recording_static_sequence(sm)) {
    if (*cached == wanted) {
      return;
    }
    *cached = wanted;
  }
  if (on) {
    vgl_gl.Enable(gl_cap);
  } else {
    vgl_gl.Disable(gl_cap);
  }
}

std::uint8_t texture_env_code(bool modulate) {
  return modulate ? kVglTextureEnvModulate : kVglTextureEnvReplace;
}

}  // namespace

void vgl_apply_texture_env(bool modulate) {
  vgl_gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, modulate ? GL_MODULATE : GL_REPLACE);
  // A recorded call does not execute: GL keeps the mode the cache holds.
  if (vgl_has_context() && !vgl_recording_static_sequence(vgl_state())) {
    vgl_state().appearance.gl_texture_env = texture_env_code(modulate);
  }
}

void vgl_set_texture_modulate(vgl_statemachine& sm, bool modulate) {
  sm.appearance.texture_modulate = modulate ? 1 : 0;
  if (!vgl_recording_static_sequence(sm) && sm.appearance.gl_texture_env == texture_env_code(modulate)) {
    return;
  }
  vgl_apply_texture_env(modulate);
}

extern "C" void vexColor4f(float r, float g, float b, float a) {
  if (!vgl_has_context()) {
    return;
  }
  const std::array<float, 4> rgba = {r, g, b, a};
  if (color_changes(vgl_state(), rgba.data())) {
    vgl_gl.Color4f(r, g, b, a);
  }
}

extern "C" void vexColor4fv(const float* rgba) {
  if (!vgl_has_context() || rgba == nullptr) {
    return;
  }
  if (color_changes(vgl_state(), rgba)) {
    vgl_gl.Color4fv(rgba);
  }
}

std::array<float, 4> vgl_indexed_color(const vgl_statemachine& sm, std::int32_t index) {
  const std::int32_t last = static_cast<std::int32_t>(sm.resources.color_count) - 1;
  if (index < 0 || index > last) {
    index = last;
  }
  const vgl_color& c = sm.resources.colors[index];
  const float opacity = static_cast<float>(sm.appearance.transparency) * kOneOver255;
  if (sm.appearance.inverse_video != 0) {
    // The entry's own alpha is ignored in inverse video.
    return {1.0f - c.red, 1.0f - c.green, 1.0f - c.blue, opacity};
  }
  return {c.red, c.green, c.blue, c.alpha * opacity};
}

extern "C" void vexUpdateColor(std::int32_t index) {
  if (!vgl_has_context()) {
    return;
  }
  const std::array<float, 4> rgba = vgl_indexed_color(vgl_state(), index);
  vexColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
}

extern "C" void vexEnable(std::uint32_t gl_cap) { set_capability(gl_cap, true); }

extern "C" void vexDisable(std::uint32_t gl_cap) { set_capability(gl_cap, false); }

extern "C" void vexBindTexture(std::uint32_t gl_name) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  if (!vgl_recording_static_sequence(sm)) {
    std::uint32_t& cached = sm.appearance.bound_gl_texture;
    if (cached != kVglNoBoundGlTexture && cached == gl_name) {
      return;
    }
    cached = gl_name;
  }
  vgl_gl.BindTexture(GL_TEXTURE_2D, gl_name);
}
