// Rendering a line primitive: widths from the line-width table, the black halo pass and the
// line pass, each drawn raw or smooth.

#include <algorithm>

#include "appearance/appearance_internal.h"
#include "gl/gl_table.h"
#include "lines/line_rendering.h"
#include "lines/segment_buffer.h"
#include "vgl/appearance.h"
#include "vgl/context.h"
#include "vgl/math.h"
#include "vgl/primitives.h"

namespace {

// Sub-lines are at most this wide; wider lines get more of them.
constexpr float kMaxSubLineWidth = 2.0f;

// The table may have been replaced by a smaller one since the index was selected.
const vgl_line_width& selected_width(const vgl_statemachine& sm) {
  const std::int32_t last = static_cast<std::int32_t>(sm.resources.line_width_count) - 1;
  return sm.resources.line_widths[std::clamp(sm.appearance.line_width_index, 0, last)];
}

void draw_raw_segments(vgl_statemachine& sm) {
  const vgl_vertex_state& v = sm.vertices;
  for (std::int32_t i = 0; i + 1 < v.vertex_count; i += 2) {
    vgl_add_segment(sm, v.vertices[static_cast<std::size_t>(i)], v.vertices[static_cast<std::size_t>(i) + 1]);
  }
  vgl_flush_segments(sm);
}

void draw_raw(vgl_statemachine& sm) {
  vgl_vertex_state& v = sm.vertices;
  switch (v.line_kind) {
    case kVglLineKindStrip:
      vexDrawVertexArray(GL_LINE_STRIP, v.vertex_count, &v.vertices[0].x);
      break;
    case kVglLineKindLoop:
      vexDrawVertexArray(GL_LINE_LOOP, v.vertex_count, &v.vertices[0].x);
      break;
    default:
      draw_raw_segments(sm);
      break;
  }
}

struct passes {
  bool halo;
  bool line;
};

passes passes_of(std::uint8_t halo_mode) {
  return {halo_mode == VGL_HALO_AND_LINE || halo_mode == VGL_HALO_ONLY, halo_mode != VGL_HALO_ONLY};
}

void render_raw(vgl_statemachine& sm, const vgl_line_width& entry, float halo_alpha) {
  const std::uint8_t halo_mode = sm.appearance.halo_mode;
  const passes p = passes_of(halo_mode);
  if (p.halo) {
    vexColor4f(0.0f, 0.0f, 0.0f, halo_alpha);
    vgl_set_line_width(sm, entry.halo_width);
    draw_raw(sm);
  }
  if (p.line) {
    vexUpdateColor(sm.appearance.color_index);
    vgl_set_line_width(sm, halo_mode != VGL_HALO_OFF ? entry.halo_line_width : entry.width);
    draw_raw(sm);
  }
}

void render_smooth(vgl_statemachine& sm, const vgl_line_width& entry, float halo_alpha) {
  const std::uint8_t halo_mode = sm.appearance.halo_mode;
  const passes p = passes_of(halo_mode);
  const bool haloed = halo_mode != VGL_HALO_OFF;
  const float line_half = (haloed ? entry.halo_line_width : entry.width) * 0.5f;
  const float halo_half = haloed ? entry.halo_width * 0.5f : 0.0f;
  // Each pass takes the sub-line width of its own band: a halo around a thin line is a
  // wide band of wide sub-lines, not the thin line's narrow ones spread apart.
  const auto sub_line_width = [](float half) { return half < 1.0f ? 2.0f * half : kMaxSubLineWidth; };
  if (p.halo) {
    vexColor4f(0.0f, 0.0f, 0.0f, halo_alpha);
    vgl_set_line_width(sm, sub_line_width(halo_half));
    vgl_draw_smooth_lines(sm, halo_half);
  }
  if (p.line) {
    vexUpdateColor(sm.appearance.color_index);
    vgl_set_line_width(sm, sub_line_width(line_half));
    vgl_draw_smooth_lines(sm, line_half);
  }
}

}  // namespace

void vgl_flush_segments(vgl_statemachine& sm) {
  vgl_line_state& lines = sm.lines;
  if (lines.segment_count > 0) {
    vexDrawVertexArray(GL_LINES, lines.segment_count, &lines.segments[0].x);
  }
  lines.segment_count = 0;
}

void vgl_set_line_width(vgl_statemachine& sm, float pixels) {
  vgl_appearance_state& a = sm.appearance;
  if (!vgl_recording_static_sequence(sm)) {
    // While recording, the list must set its own width, and GL keeps the width it had.
    if (vgluFloatIsEqual(pixels, a.last_gl_line_width)) {
      return;
    }
    a.last_gl_line_width = pixels;
    a.line_width = pixels;
  }
  const vgl_transform_state& t = sm.transform;
  vgl_gl.LineWidth(pixels * (t.viewport_ratio_x + t.viewport_ratio_y) * 0.5f);
}

void vgl_render_line_primitive(vgl_statemachine& sm) {
  const vgl_line_width& entry = selected_width(sm);
  const float halo_alpha = static_cast<float>(sm.appearance.transparency) / 255.0f;
  if (sm.appearance.render_mode == VGL_RENDER_SMOOTH) {
    render_smooth(sm, entry, halo_alpha);
  } else {
    render_raw(sm, entry, halo_alpha);
  }
}
