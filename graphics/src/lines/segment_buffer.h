#ifndef VGL_LINES_SEGMENT_BUFFER_H
#define VGL_LINES_SEGMENT_BUFFER_H

// The segment buffer collects every GL line of a rendering pass so that the pass is drawn
// with one glDrawArrays(GL_LINES), and the triangles that fill wide bands, drawn with one
// glDrawArrays(GL_TRIANGLES) before the lines. Lines fill the buffer from its start,
// triangles from its end; it is flushed early only when the two meet.

#include "state/statemachine.h"

// Draws what the buffer holds, triangles first, and empties it.
void vgl_flush_segments(vgl_statemachine& sm);

inline void vgl_make_room(vgl_statemachine& sm, std::int32_t vertices) {
  const vgl_line_state& lines = sm.lines;
  if (lines.segment_count + lines.fill_count + vertices > static_cast<std::int32_t>(kVglVertexCapacity)) {
    vgl_flush_segments(sm);
  }
}

inline void vgl_add_segment(vgl_statemachine& sm, vgl_vertex a, vgl_vertex b) {
  vgl_make_room(sm, 2);
  vgl_line_state& lines = sm.lines;
  lines.segments[static_cast<std::size_t>(lines.segment_count)] = a;
  lines.segments[static_cast<std::size_t>(lines.segment_count) + 1] = b;
  lines.segment_count += 2;
}

// The quad a b c d (in order round its edge) as two triangles.
inline void vgl_add_fill_quad(vgl_statemachine& sm, vgl_vertex a, vgl_vertex b, vgl_vertex c, vgl_vertex d) {
  vgl_make_room(sm, 6);
  vgl_line_state& lines = sm.lines;
  lines.fill_count += 6;
  vgl_vertex* out = &lines.segments[kVglVertexCapacity - static_cast<std::size_t>(lines.fill_count)];
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = a;
  out[4] = c;
  out[5] = d;
}

#endif
