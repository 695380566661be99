#ifndef VGL_TEXT_LAYOUT_MEASURE_H
#define VGL_TEXT_LAYOUT_MEASURE_H

// String measurements over glyph records, in drawing units. Every code is measured with the
// glyph it maps to, so control codes count with the missing-character glyph.

#include "layout/glyph_metrics.h"

// Sum of the advances; with `last_ink` the last code counts with its ink width instead.
float vgl_measure_width(const vgl_font& font, vgl_codes codes, float sx, bool last_ink);

// Largest glyph height (0 for no codes or only negative heights).
float vgl_measure_height(const vgl_font& font, vgl_codes codes, float sy);

// Largest advance (horizontal) or largest line gap (vertical), starting from 0.
float vgl_measure_widest_advance(const vgl_font& font, vgl_codes codes, float sx);
float vgl_measure_line_gap(const vgl_font& font, vgl_codes codes, float sy);

// Size of a glyph run for alignment: advances of all codes but the last, the ink width of
// the last, and the largest height.
struct vgl_run_size {
  float width;
  float height;
};
vgl_run_size vgl_measure_run(const vgl_font& font, vgl_codes codes, vgl_text_scale scale);

// Adds one code to a run measurement (`not_last`: more codes follow).
void vgl_add_to_run(const vgl_glyph& glyph, bool not_last, vgl_text_scale scale, vgl_run_size& size);

#endif
