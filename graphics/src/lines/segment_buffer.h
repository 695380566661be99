#ifndef VGL_LINES_SEGMENT_BUFFER_H
#define VGL_LINES_SEGMENT_BUFFER_H

// The segment buffer collects every GL line of a rendering pass so that the pass is drawn
// with one glDrawArrays(GL_LINES); it is flushed early only when full.

#include "state/statemachine.h"

// Draws what the buffer holds and empties it.
void vgl_flush_segments(vgl_statemachine& sm);

inline void vgl_add_segment(vgl_statemachine& sm, vgl_vertex a, vgl_vertex b) {
  vgl_line_state& lines = sm.lines;
  if (lines.segment_count + 2 > static_cast<std::int32_t>(kVglVertexCapacity)) {
    vgl_flush_segments(sm);
  }
  lines.segments[static_cast<std::size_t>(lines.segment_count)] = a;
  lines.segments[static_cast<std::size_t>(lines.segment_count) + 1] = b;
  lines.segment_count += 2;
}

#endif
