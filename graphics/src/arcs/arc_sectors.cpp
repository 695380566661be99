// Circular sectors: filled, outlined with both radii, or the bare arc line (the filled shape
// and the arc line serve elliptic sectors too); and the dot that stands for a sector or crown
// too small to show its shape.

#include <algorithm>
#include <cmath>

#include "appearance/appearance_internal.h"
#include "arcs/arc_internal.h"
#include "gl/gl_table.h"
#include "harrow/flavour.h"
#include "lines/line_rendering.h"
#include "vgl/appearance.h"
#include "vgl/arcs.h"
#include "vgl/errors.h"
#include "vgl/math.h"
#include "vgl/primitives.h"

namespace {

bool sector_refused(float x, float y, float radius, float start, float end, std::uint8_t direction,
                    std::uint8_t type) {
  return type < VGLU_SECTOR_FILLED || type > VGLU_SECTOR_ARC_LINE || direction > 1 || vgl_primitive_open() ||
         !vgl_arc_angle_in_range(start) || !vgl_arc_angle_in_range(end) || !std::isfinite(x) ||
         !std::isfinite(y) || !std::isfinite(radius);
}

// Outline: centre, arc, and back to the centre (the loop closes); a full circle has no
// radii. A dashed outline runs its pattern continuously around the same path.
void draw_outline(vgl_statemachine& sm, const vgl_arc& arc) {
  vglBegin(VGL_LINE_LOOP);
  if (arc.sweep < 360.0f) {
    if (sm.appearance.stipple_active != 0) {
      vglVertex2f(arc.cx, arc.cy);  // starts the dash path at the centre
    } else {
      vexVertex2f(arc.cx, arc.cy);
    }
  }
  vgl_emit_arc(sm, arc);
  vglEnd();
}

}  // namespace

void vgl_draw_filled_arc_shape(vgl_statemachine& sm, const vgl_arc& arc) {
  if (sm.appearance.texture_enabled != 0 && vgl_bound_texture(sm) != nullptr) {
    vglBegin(VGL_POLYGON);
    vexVertex2f(arc.cx, arc.cy);
    vgl_emit_arc(sm, arc);
    vglEnd();
    return;
  }
  const bool smooth_edge = sm.appearance.polygon_smooth != 0 && sm.appearance.transparency == 255;
  const vgl_outline_smoothing_scope edge(sm, true);
  if (smooth_edge) {
    vglBegin(VGL_LINE_LOOP);
    if (arc.sweep < 360.0f) {
      vexVertex2f(arc.cx, arc.cy);
    }
    vgl_emit_arc(sm, arc);
    vglEnd();
  }
  vglBegin(VGL_POLYGON);
  vexVertex2f(arc.cx, arc.cy);
  vgl_emit_arc(sm, arc);
  vglEnd();
}

void vgl_draw_arc_line(vgl_statemachine& sm, const vgl_arc& arc) {
  const bool dashed_circle =
      !harrow::kPluginBuild && arc.sweep >= 360.0f && sm.appearance.stipple_active != 0;
  vglBegin(dashed_circle ? VGL_LINE_LOOP : VGL_LINE_STRIP);
  vgl_arc line = arc;
  line.whole_line = true;
  vgl_emit_arc(sm, line);
  vglEnd();
}

void vgl_draw_arc_dot(vgl_statemachine& sm, float x, float y, float radius_pixels) {
  vgl_vertex_state& v = sm.vertices;
  // The plug-in's ellipse may come inside an open primitive: its first vertex and its GL
  // state survive the dot.
  const vgl_vertex first = v.vertices[0];
  const std::uint8_t mode = v.drawing_mode;
  // In the colour and GL state of a line, whatever the previous primitive left.
  vgl_set_line_mode(sm);
  vexUpdateColor(sm.appearance.color_index);
  const float size = harrow::kPluginBuild ? 2.0f * radius_pixels : 1.0f;
  vgl_gl.PointSize(std::max(size, 1.0f));
  // From the context's vertex buffer, which stays the bound array.
  vgl_vertex& centre = v.vertices[0];
  centre = {x, y};
  vexDrawVertexArray(GL_POINTS, 1, &centre.x);
  centre = first;
  if (!vgl_primitive_open()) {
    v.drawing_mode = kVglDrawingModeNone;  // the next primitive sets its GL state up again
  } else if (mode == kVglDrawingModeFill) {
    vgl_set_fill_mode(sm);
  } else {
    v.drawing_mode = mode;
  }
}

extern "C" void vgluArcSector2f(float x, float y, float radius, float start_angle, float end_angle,
                                std::uint8_t direction, std::uint8_t type) {
  if (!vgl_has_context()) {
    return;
  }
  if (sector_refused(x, y, radius, start_angle, end_angle, direction, type)) {
    vexSetError(VGL_ERR_ARC_SECTOR, 0);
    return;
  }
  vgl_statemachine& sm = vgl_state();
  float c = 0.0f;
  float s = 0.0f;
  mth_cos_sin_degree(start_angle, &c, &s);
  const float sweep =
      direction == 0 ? vgluModuloAngle(end_angle - start_angle) : vgluModuloAngle(start_angle - end_angle);
  if (vgluFloatIsEqual(sweep, 0.0f)) {
    return;
  }
  const float radius_pixels = vgl_length_pixels(sm.transform, radius);
  const vgl_arc arc = {x,
                       y,
                       x + radius * c,
                       y + radius * s,
                       radius,
                       radius,
                       direction,
                       sweep,
                       vgluFloatIsEqual(sweep, 360.0f) != 0};
  if (radius_pixels <= 1.0f) {
    vgl_draw_arc_dot(sm, x, y, radius_pixels);
  } else if (type == VGLU_SECTOR_FILLED) {
    vgl_draw_filled_arc_shape(sm, arc);
  } else if (type == VGLU_SECTOR_OUTLINE) {
    draw_outline(sm, arc);
  } else {
    vgl_draw_arc_line(sm, arc);
  }
}
