#ifndef VGL_TEXT_GLYPHS_TEXT_SCALE_H
#define VGL_TEXT_GLYPHS_TEXT_SCALE_H

// Font units are screen pixels. The text scale turns them into drawing units of the current
// transformation so that text keeps its pixel size under vglScalef while the current matrix
// still translates and rotates it: points per pixel of the current transformation (the pixel
// size already divides out the scalings) times the viewport-to-screen ratio.

#include "layout/glyph_metrics.h"
#include "state/statemachine.h"

inline vgl_text_scale vgl_current_text_scale(const vgl_statemachine& sm) {
  const vgl_transform_state& t = sm.transform;
  return {t.pixel_size_x * t.viewport_ratio_x, t.pixel_size_y * t.viewport_ratio_y};
}

#endif
