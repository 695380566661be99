#ifndef VGL_TEXT_WRITING_RENDER_STEPS_H
#define VGL_TEXT_WRITING_RENDER_STEPS_H

// What every text call shares: the call frame around decoding and drawing, and the render
// steps that draw decoded codes in the font of vglIndexFonti.

#include <cstdint>

#include "context/default_tables.h"
#include "state/statemachine.h"

// Text draws its strokes with the font line-width table and the font line-width index; the
// frame swaps them in and puts the caller's table, count and index back afterwards.
class vgl_text_call_frame {
 public:
  vgl_text_call_frame();
  ~vgl_text_call_frame();
  vgl_text_call_frame(const vgl_text_call_frame&) = delete;
  vgl_text_call_frame& operator=(const vgl_text_call_frame&) = delete;

 private:
  const vgl_line_width* line_widths_;
  std::uint32_t line_width_count_;
  std::int32_t line_width_index_;
};

// Text requested between vglBegin and vglEnd is decoded but not drawn, without an error.
inline bool vgl_text_may_draw() { return !vgl_primitive_open(); }

// Single-line and multi-line render steps: text ignores the transparency, and the colour,
// line-width index, halo mode and transparency are as before afterwards; the next primitive
// sets its GL state up again.
void ogl_vgluWriteText(float x, float y, const std::uint16_t* codes, std::uint32_t count);
void ogl_vgluWriteTextMultiline(float x, float y, const std::uint16_t* codes, std::uint32_t count);

#endif
