// Per-frame appearance defaults.
//
// To be completed by the appearance area: once vglIndexColori, vglIndexLineWidthi,
// vglIndexLineStipplei, vglTransparency8 and vglDisable exist, these steps call them instead
// of writing the fields; the values chosen here are already the final ones.

#include "context/area_lifecycle.h"
#include "gl/gl_table.h"
#include "harrow/flavour.h"
#include "vgl/errors.h"

namespace {

// Fixed per-frame selections of the program build: the last entries of the default tables.
constexpr std::int32_t kProgramLineWidthIndex = 7;
constexpr std::int32_t kProgramStippleIndex = 4;

std::int32_t last_index(std::uint32_t count) { return static_cast<std::int32_t>(count) - 1; }

void select_color(vgl_statemachine& sm, std::int32_t index) {
  sm.appearance.color_index = index;
  sm.vertices.drawing_mode = kVglDrawingModeNone;
  sm.text.text_color_index = index;
  const vgl_color& c = sm.resources.colors[index];
  sm.appearance.gl_color = {c.red, c.green, c.blue, c.alpha};
  vgl_gl.Color4f(c.red, c.green, c.blue, c.alpha);
}

// An index past the table falls back to its last entry, with the error recorded.
void select_line_width(vgl_statemachine& sm, std::int32_t index) {
  if (index >= static_cast<std::int32_t>(sm.resources.line_width_count)) {
    vexSetError(VGL_ERR_INDEX_LINE_WIDTH, index);
    index = last_index(sm.resources.line_width_count);
  }
  sm.appearance.line_width_index = index;
}

void select_stipple(vgl_statemachine& sm, std::int32_t index) {
  if (index >= static_cast<std::int32_t>(sm.resources.stipple_count)) {
    vexSetError(VGL_ERR_INDEX_LINE_STIPPLE, index);
    index = last_index(sm.resources.stipple_count);
  }
  sm.appearance.stipple = &sm.resources.stipples[index];
  sm.appearance.stipple_active = sm.appearance.stipple->solid == 0 ? 1 : 0;
}

}  // namespace

void vgl_reset_appearance(vgl_statemachine& sm) {
  sm.appearance.inverse_video = 0;
  sm.appearance.last_gl_line_width = 0.0f;
  select_color(sm, last_index(sm.resources.color_count));
  sm.text.second_font = {0, kVglNoFont, 0};
  sm.appearance.line_width = 0.0f;
  if constexpr (harrow::kPluginBuild) {
    select_line_width(sm, last_index(sm.resources.line_width_count));
    select_stipple(sm, last_index(sm.resources.stipple_count));
  } else {
    select_line_width(sm, kProgramLineWidthIndex);
    select_stipple(sm, kProgramStippleIndex);
  }
  sm.appearance.polygon_smooth = 0;
  sm.appearance.transparency = 255;
  sm.vertices.drawing_mode = kVglDrawingModeNone;
  sm.appearance.bound_gl_texture = kVglNoBoundGlTexture;
  sm.appearance.texture_modulate = 0;
  vgl_gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

void vgl_reset_capabilities(vgl_statemachine& sm) {
  sm.appearance.texture_enabled = 0;
  sm.vertices.drawing_mode = kVglDrawingModeNone;
  sm.appearance.halo_mode = 0;
  sm.appearance.stipple_active = 0;
}
