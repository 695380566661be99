#ifndef VGL_LINES_LINE_RENDERING_H
#define VGL_LINES_LINE_RENDERING_H

// Line rendering: the line primitive collected in the vertex buffer becomes GL lines, plain
// (raw render mode) or as bands of parallel antialiased sub-lines (smooth render mode), over
// an optional black halo. Dashes are cut before rendering, while vertices arrive.

#include <cstdint>

#include "drawing/text_support.h"
#include "state/statemachine.h"

// Draws the vertex buffer as the current line kind, width, halo mode and colour.
void vgl_render_line_primitive(vgl_statemachine& sm);

// glLineWidth for a width in pixels, skipped when GL already has it.
void vgl_set_line_width(vgl_statemachine& sm, float pixels);

// Draws the vertex buffer as smooth bands of the given half width in pixels, in the colour
// already set, with one glDrawArrays(GL_LINES) per 4096 sub-line vertices, after one
// glDrawArrays(GL_TRIANGLES) of the fills when `fill_allowed` lets wide bands be filled.
void vgl_draw_smooth_lines(vgl_statemachine& sm, float half_width_pixels, bool fill_allowed);

// Cuts p0 -> p1 into the dashes of the current stipple entry, starting in segment
// `segment_index` with the consumed length held in the context, and appends them to the
// vertex buffer as separate segments. Returns the segment index the line ends in.
std::int32_t vgl_emit_stippled_dashes(vgl_statemachine& sm, vgl_vertex p0, vgl_vertex p1,
                                      std::int32_t segment_index);

// Appends one dash to the vertex buffer; false when fewer than 2 places are free.
bool vgl_add_dash_segment(vgl_statemachine& sm, vgl_vertex p0, vgl_vertex p1);

// While it lives, lines are plain solid closed lines of the default narrow widths (the first
// entry, or the second for shapes made by the curved-shape generators), without halo or
// polygon smoothing; the caller's line state comes back when it ends. Outline smoothing
// draws inside one, and the curved-shape generators make one around their own edge pass.
class vgl_outline_smoothing_scope {
 public:
  vgl_outline_smoothing_scope(vgl_statemachine& sm, bool curved_shape);
  ~vgl_outline_smoothing_scope();
  vgl_outline_smoothing_scope(const vgl_outline_smoothing_scope&) = delete;
  vgl_outline_smoothing_scope& operator=(const vgl_outline_smoothing_scope&) = delete;

 private:
  vgl_statemachine& sm_;
  vgl_font_line_width_scope line_widths_;
  std::uint8_t polygon_smooth_;
  std::uint8_t stipple_active_;
  std::uint8_t halo_mode_;
  std::uint8_t line_kind_;
};

// Draws the vertex buffer once more as a closed antialiased line around a filled shape.
void vgl_smooth_polygon_outline(vgl_statemachine& sm);

#endif
