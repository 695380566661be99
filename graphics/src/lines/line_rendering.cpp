// Rendering a line primitive: widths from the line-width table, the black halo pass and the
// line pass, each drawn raw or smooth.

#include <algorithm>
#include <array>

#include "appearance/appearance_internal.h"
#include "gl/gl_table.h"
#include "lines/line_rendering.h"
#include "lines/segment_buffer.h"
#include "primitives/vertex_arrays.h"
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

// A translucent band must cover each pixel once: its sub-lines overlap, and blended one over
// the other they would build up towards opaque where they cross. The band is drawn three times
// under the same mask, clip planes and scissor, so that exactly the pixels the band may touch
// take part:
// 1. destination alpha cleared to 0 under the band's footprint;
// 2. the band's coverage times its alpha gathered there with a maximum, not a sum;
// 3. the colour composited with that alpha, which is set back to 0 at the pixel's first
//    fragment, so the sub-lines that follow leave the pixel alone.
// Destination alpha ends as the frame clear leaves it (0); nothing reads it.
void draw_translucent_smooth_lines(vgl_statemachine& sm, float half_width) {
  vgl_gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  vgl_gl.BlendFunc(GL_ZERO, GL_ZERO);
  vgl_draw_smooth_lines(sm, half_width, false);
  vgl_gl.BlendEquation(GL_MAX);
  vgl_draw_smooth_lines(sm, half_width, false);
  vgl_gl.BlendEquation(GL_FUNC_ADD);
  vgl_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  vgl_gl.BlendFuncSeparate(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ZERO, GL_ZERO);
  vgl_draw_smooth_lines(sm, half_width, false);
  vgl_gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// One pass in the colour already given to GL, whose alpha is `alpha`. Translucent bands keep
// their whole sub-lines: between two sub-lines the coverage of either falls to about three
// quarters, which shows in a translucent band (its alpha is the larger coverage, or the
// sub-lines build up over each other without destination alpha), and a fill would change
// that picture by about half a pixel of ink along the line.
void draw_smooth_pass(vgl_statemachine& sm, float half_width, float alpha) {
  const bool translucent = alpha > 0.0f && alpha < 1.0f;
  if (translucent && sm.lines.destination_alpha != 0) {
    draw_translucent_smooth_lines(sm, half_width);
  } else {
    vgl_draw_smooth_lines(sm, half_width, !translucent);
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
    draw_smooth_pass(sm, halo_half, halo_alpha);
  }
  if (p.line) {
    const std::array<float, 4> color = vgl_indexed_color(sm, sm.appearance.color_index);
    vexColor4f(color[0], color[1], color[2], color[3]);
    vgl_set_line_width(sm, sub_line_width(line_half));
    draw_smooth_pass(sm, line_half, color[3]);
  }
}

}  // namespace

void vgl_flush_segments(vgl_statemachine& sm) {
  vgl_line_state& lines = sm.lines;
  if (lines.fill_count > 0) {
    // From the same array as the lines, so that the vertex pointer stays where it is.
    const auto first = static_cast<std::int32_t>(kVglVertexCapacity) - lines.fill_count;
    vgl_draw_vertex_range(GL_TRIANGLES, &lines.segments[0].x, first, lines.fill_count);
  }
  lines.fill_count = 0;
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
