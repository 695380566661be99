// GL state for lines and for filled shapes, set up when a primitive begins.

#include "appearance/appearance_internal.h"
#include "gl/gl_table.h"
#include "vgl/appearance.h"
#include "vgl/texture.h"

void vgl_set_line_mode(vgl_statemachine& sm) {
  sm.vertices.drawing_mode = kVglDrawingModeLine;
  vexDisable(GL_TEXTURE_2D);
  vexEnable(GL_BLEND);
  // The colour is applied by the line renderer, which also draws black halos.
}

void vgl_set_fill_mode(vgl_statemachine& sm) {
  sm.vertices.drawing_mode = kVglDrawingModeFill;
  const vgl_texture* texture = sm.appearance.texture_enabled != 0 ? vgl_bound_texture(sm) : nullptr;
  if (texture != nullptr) {
    if (sm.appearance.texture_modulate != 0) {
      vexUpdateColor(sm.appearance.color_index);
    }
    vexBindTexture(texture->gl_name);
    const bool has_alpha = texture->kind == VGL_TEXTURE_RGBA || texture->kind == VGL_TEXTURE_ALPHA;
    if (has_alpha) {
      vexEnable(GL_BLEND);
    } else {
      vexDisable(GL_BLEND);
    }
    vexEnable(GL_TEXTURE_2D);
  } else {
    vexDisable(GL_TEXTURE_2D);
    vexEnable(GL_BLEND);
  }
  vexUpdateColor(sm.appearance.color_index);
}
