#ifndef VGL_TEXT_WRITING_RENDER_STEPS_H
#define VGL_TEXT_WRITING_RENDER_STEPS_H

// What every text call shares: the call frame around decoding and drawing, and the render
// steps that draw decoded codes in the font of vglIndexFonti.

#include <cstdint>
#include <span>

#include "drawing/text_support.h"
#include "glyphs/glyph_runs.h"
#include "state/statemachine.h"

// Text draws its strokes with the font line-width table and the font line-width index; the
// frame swaps them in and puts the caller's table, count and index back afterwards.
class vgl_text_call_frame {
 public:
  vgl_text_call_frame();

 private:
  vgl_font_line_width_scope line_widths_;
};

// Text requested between vglBegin and vglEnd is decoded but not drawn, without an error.
inline bool vgl_text_may_draw() { return !vgl_primitive_open(); }

// Single-line and multi-line render steps: text ignores the transparency, and the colour,
// line-width index, halo mode and transparency are as before afterwards; the next primitive
// sets its GL state up again.
// NOLINTNEXTLINE(readability-identifier-naming): named as the text layer's interface names it
void ogl_vgluWriteText(float x, float y, const std::uint16_t* codes, std::uint32_t count);
// NOLINTNEXTLINE(readability-identifier-naming): named as the text layer's interface names it
void ogl_vgluWriteTextMultiline(float x, float y, const std::uint16_t* codes, std::uint32_t count);
// Every run as ogl_vgluWriteText draws it, in order; where the runs can share one glyph batch
// (glf_runs_share_one_batch) they are drawn in one render step with one draw a font page.
// NOLINTNEXTLINE(readability-identifier-naming): named as the text layer's interface names it
void ogl_vgluWriteTextRuns(std::span<const vgl_placed_run> runs);

#endif
