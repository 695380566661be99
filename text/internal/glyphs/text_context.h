#ifndef VGL_TEXT_GLYPHS_TEXT_CONTEXT_H
#define VGL_TEXT_GLYPHS_TEXT_CONTEXT_H

// What glyph drawing reads from the context: the text scale and the current font.
//
// Font units are screen pixels. The text scale turns them into drawing units of the current
// transformation so that text keeps its pixel size under vglScalef while the current matrix
// still translates and rotates it: points per pixel of the current transformation (the pixel
// size already divides out the scalings) times the viewport-to-screen ratio.

#include "layout/glyph_metrics.h"
#include "state/statemachine.h"
#include "vgl/font.h"

inline vgl_text_scale vgl_current_text_scale(const vgl_statemachine& sm) {
  const vgl_transform_state& t = sm.transform;
  return {t.pixel_size_x * t.viewport_ratio_x, t.pixel_size_y * t.viewport_ratio_y};
}

// The font made current by vexSelectFont (the default font before any selection).
inline const vgl_font& vgl_current_font(const vgl_statemachine& sm) {
  return sm.text.current_font != nullptr ? *sm.text.current_font : *vex_get_font(VGL_NO_FONT);
}

#endif
