// Per-frame appearance defaults.

#include "appearance/appearance_internal.h"
#include "context/area_lifecycle.h"
#include "gl/gl_table.h"
#include "harrow/flavour.h"
#include "vgl/appearance.h"

namespace {

// Fixed per-frame selections of the program build: the last entries of the default tables.
// A smaller installed table makes them fall back to its last entry, with the error recorded.
constexpr std::int32_t kProgramLineWidthIndex = 7;
constexpr std::int32_t kProgramStippleIndex = 4;

std::int32_t last_index(std::uint32_t count) { return static_cast<std::int32_t>(count) - 1; }

// The colour is sent to GL without consulting the cache: whatever ran between frames (a
// host, a display list) may have changed the GL colour behind the library's back.
void force_color(vgl_statemachine& sm, std::int32_t index) {
  const vgl_color& c = sm.resources.colors[index];
  sm.appearance.gl_color = {c.red, c.green, c.blue, c.alpha};
  vgl_gl.Color4f(c.red, c.green, c.blue, c.alpha);
}

}  // namespace

void vgl_reset_appearance(vgl_statemachine& sm) {
  sm.appearance.inverse_video = 0;
  sm.appearance.last_gl_line_width = 0.0f;
  vglIndexColori(last_index(sm.resources.color_count));
  force_color(sm, sm.appearance.color_index);
  sm.text.second_font = {0, kVglNoFont, 0};
  sm.appearance.line_width = 0.0f;
  if constexpr (harrow::kPluginBuild) {
    vglIndexLineWidthi(last_index(sm.resources.line_width_count));
    vglIndexLineStipplei(last_index(sm.resources.stipple_count));
  } else {
    vglIndexLineWidthi(kProgramLineWidthIndex);
    vglIndexLineStipplei(kProgramStippleIndex);
  }
  sm.appearance.polygon_smooth = 0;
  vglTransparency8(255);
  // Like the colour, the texture binding the cache knows is told to GL again, whatever ran
  // between frames; the cache then matches GL, and the first glyph page or texture of the frame
  // is bound only when it differs. A binding nobody knows stays unknown.
  if (sm.appearance.bound_gl_texture != kVglNoBoundGlTexture && !vgl_recording_static_sequence(sm)) {
    vgl_gl.BindTexture(GL_TEXTURE_2D, sm.appearance.bound_gl_texture);
  } else {
    sm.appearance.bound_gl_texture = kVglNoBoundGlTexture;
  }
  // Each frame tells GL the mode again, whatever happened to GL between frames.
  sm.appearance.gl_texture_env = kVglTextureEnvUnknown;
  vglDisable(VGL_TEXTURE_MODULATE);
}

void vgl_reset_capabilities(vgl_statemachine& sm) {
  vglDisable(VGL_TEXTURE);
  vglDisable(VGL_LINE_HALO);
  sm.appearance.stipple_active = 0;
}
