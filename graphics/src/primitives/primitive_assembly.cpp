// Primitive assembly: vglBegin opens a primitive and sets up its GL state, vertices are
// collected in the context's buffer (dashes cut on the way), and vglEnd hands the buffer to
// the line renderer, the fill path or the stencil writer. Nothing reaches GL before vglEnd.

#include "appearance/appearance_internal.h"
#include "arcs/arc_hand_over.h"
#include "clipping/mask_shapes.h"
#include "gl/gl_table.h"
#include "lines/line_rendering.h"
#include "textures/texture_coordinates.h"
#include "vgl/appearance.h"
#include "vgl/errors.h"
#include "vgl/primitives.h"

namespace {

constexpr auto kCapacity = static_cast<std::int32_t>(kVglVertexCapacity);

bool is_mask_shape(std::int32_t primitive) {
  return primitive == VGL_MASK_SHAPE_1 || primitive == VGL_MASK_SHAPE_2;
}

std::size_t mask_shape_of(std::int32_t primitive) { return primitive == VGL_MASK_SHAPE_1 ? 0 : 1; }

bool is_line(std::int32_t primitive) {
  return primitive == VGL_LINES || primitive == VGL_LINE_STRIP || primitive == VGL_LINE_LOOP;
}

// Dash state that belongs to one primitive only.
void clear_primitive_progress(vgl_vertex_state& v, vgl_dash_mode mode) {
  v.dash_mode = mode;
  v.stipple_segment_index = 0;
  v.stipple_consumed_pixels = 0.0f;
}

bool dashes_in_pairs(vgl_dash_mode mode) {
  return mode == vgl_dash_mode::kPairStart || mode == vgl_dash_mode::kPairEnd;
}

bool dashes_along_path(vgl_dash_mode mode) {
  return mode == vgl_dash_mode::kPathStart || mode == vgl_dash_mode::kPathNext;
}

void open_line(vgl_statemachine& sm, std::int32_t mode, std::uint8_t kind) {
  vgl_set_line_mode(sm);
  sm.vertices.current_primitive = mode;
  sm.vertices.line_kind = kind;
}

void open_fill(vgl_statemachine& sm, std::int32_t mode) {
  vgl_set_fill_mode(sm);
  sm.vertices.current_primitive = mode;
  sm.vertices.line_kind = kVglLineKindLoop;
}

void open_mask_shape(vgl_statemachine& sm, std::int32_t mode) {
  vgl_begin_mask_shape(sm, mask_shape_of(mode));
  sm.vertices.current_primitive = mode;
}

void append_vertex(vgl_vertex_state& v, float x, float y) {
  v.vertices[static_cast<std::size_t>(v.vertex_count)] = {x, y};
  ++v.vertex_count;
  v.first_vertex = v.vertices[0];
}

// A pending arc edge (vgluArcSegment) ends where the shape started.
void finish_pending_arc(vgl_statemachine& sm) {
  vgl_vertex_state& v = sm.vertices;
  if (sm.arcs.pending_arc != 0) {
    sm.arcs.pending_arc = 0;
    vgl_add_arc_segment(v.previous_vertex.x, v.previous_vertex.y, v.first_vertex.x, v.first_vertex.y);
  }
}

// A plain loop is closed by the renderer; dashes and arcs have to run back to the start.
void close_loop(vgl_statemachine& sm) {
  vgl_vertex_state& v = sm.vertices;
  if (v.loop_pending == 0) {
    return;
  }
  if (sm.arcs.pending_arc != 0) {
    finish_pending_arc(sm);
  } else if (sm.appearance.stipple_active != 0) {
    vexVertex2f(v.first_vertex.x, v.first_vertex.y);
  }
  v.loop_pending = 0;
}

void end_line(vgl_statemachine& sm) {
  vgl_vertex_state& v = sm.vertices;
  // A dashed loop may hold no dash yet and still get some on its closing edge.
  if (v.vertex_count >= 2 || v.dash_mode == vgl_dash_mode::kPathNext) {
    close_loop(sm);
  }
  if (v.vertex_count >= 2) {
    vgl_render_line_primitive(sm);
  }
}

void end_shape(vgl_statemachine& sm, std::int32_t primitive) {
  vgl_vertex_state& v = sm.vertices;
  finish_pending_arc(sm);
  const GLenum gl_mode = primitive == VGL_POLYGON ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP;
  if (v.texcoord_count != 0) {
    vexDrawTexVertexArray(gl_mode, v.vertex_count, &v.vertices[0].x, &v.texcoords[0].x);
    v.texcoord_count = 0;
  } else {
    vexDrawVertexArray(gl_mode, v.vertex_count, &v.vertices[0].x);
  }
  const vgl_appearance_state& a = sm.appearance;
  if (a.texture_enabled == 0 && a.polygon_smooth != 0 && a.transparency == 255) {
    vgl_smooth_polygon_outline(sm);
  }
}

void end_mask_shape(vgl_statemachine& sm, std::int32_t primitive) {
  finish_pending_arc(sm);
  vgl_write_mask_shape(sm, mask_shape_of(primitive));
}

void draw_collected(vgl_statemachine& sm, std::int32_t primitive) {
  vgl_vertex_state& v = sm.vertices;
  if (is_line(primitive)) {
    end_line(sm);
    return;
  }
  if (v.vertex_count < 2) {
    return;
  }
  if (is_mask_shape(primitive)) {
    end_mask_shape(sm, primitive);
  } else if (primitive == VGL_POLYGON || primitive == VGL_TRIANGLE_STRIP) {
    end_shape(sm, primitive);
  }
}

// A dashed strip or loop: the first vertex only starts the path; later ones add dashes.
void add_dashed_path_vertex(vgl_statemachine& sm, float x, float y) {
  vgl_vertex_state& v = sm.vertices;
  if (v.dash_mode == vgl_dash_mode::kPathNext) {
    v.stipple_segment_index =
        vgl_emit_stippled_dashes(sm, v.previous_vertex, {x, y}, v.stipple_segment_index);
  } else {
    v.dash_mode = vgl_dash_mode::kPathNext;
    v.first_vertex = {x, y};
  }
}

// A dashed VGL_LINES: vertices pair up, and each pair is one dashed edge.
void add_dashed_pair_vertex(vgl_statemachine& sm, float x, float y) {
  vgl_vertex_state& v = sm.vertices;
  if (v.dash_mode == vgl_dash_mode::kPairStart) {
    v.dash_mode = vgl_dash_mode::kPairEnd;
    return;
  }
  v.stipple_segment_index = vgl_emit_stippled_dashes(sm, v.previous_vertex, {x, y}, v.stipple_segment_index);
  v.dash_mode = vgl_dash_mode::kPairStart;
}

}  // namespace

extern "C" void vglBegin(std::int32_t mode) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  vgl_vertex_state& v = sm.vertices;
  sm.arcs.arc_continuation = 0;
  if (vgl_texture_kind_bypass(sm)) {
    v.vertex_count = 0;
    return;
  }
  if (is_mask_shape(v.current_primitive)) {
    vgl_end_mask_shape();  // a restart must not leave colour writes off
  }
  clear_primitive_progress(v, mode == VGL_LINES ? vgl_dash_mode::kPairStart : vgl_dash_mode::kCollect);
  v.loop_pending = mode == VGL_LINE_LOOP ? 1 : 0;
  sm.arcs.pending_arc = 0;
  v.texcoord_count = 0;
  switch (mode) {
    case VGL_LINES:
      open_line(sm, mode, kVglLineKindSegments);
      break;
    case VGL_LINE_STRIP:
      open_line(sm, mode, kVglLineKindStrip);
      break;
    case VGL_LINE_LOOP:
      open_line(sm, mode, kVglLineKindLoop);
      break;
    case VGL_POLYGON:
    case VGL_TRIANGLE_STRIP:
      open_fill(sm, mode);
      break;
    case VGL_MASK_SHAPE_1:
    case VGL_MASK_SHAPE_2:
      open_mask_shape(sm, mode);
      break;
    default:
      v.current_primitive = 0;
      vexSetError(VGL_ERR_BEGIN, mode);
      break;
  }
  v.vertex_count = 0;
}

extern "C" void vglVertex2f(float x, float y) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  vgl_vertex_state& v = sm.vertices;
  if (vgl_texture_kind_bypass(sm)) {
    return;
  }
  if (!vgl_primitive_open()) {
    vexSetError(VGL_ERR_VERTEX, 0);
    return;
  }
  if (dashes_in_pairs(v.dash_mode)) {
    v.stipple_segment_index = 0;
    v.stipple_consumed_pixels = 0.0f;
  }
  if (sm.appearance.stipple_active != 0 && v.current_primitive != VGL_LINES &&
      v.drawing_mode == kVglDrawingModeLine) {
    // A dashed strip or loop becomes a list of separate dash segments.
    v.dash_mode = vgl_dash_mode::kPathStart;
    v.current_primitive = VGL_LINES;
    v.line_kind = kVglLineKindSegments;
  }
  if (sm.arcs.pending_arc != 0) {
    sm.arcs.pending_arc = 0;
    vgl_add_arc_segment(v.previous_vertex.x, v.previous_vertex.y, x, y);
    v.previous_vertex = {x, y};
  } else {
    vexVertex2f(x, y);
  }
  sm.arcs.arc_continuation = 1;
}

extern "C" void vexVertex2f(float x, float y) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  vgl_vertex_state& v = sm.vertices;
  if (sm.appearance.texture_enabled != 0) {
    vgl_set_texture_coordinates(x, y);
  }
  if (v.vertex_count >= kCapacity) {
    vexSetError(VGL_ERR_VERTEX, 0);
    return;
  }
  if (dashes_along_path(v.dash_mode)) {
    add_dashed_path_vertex(sm, x, y);
  } else if (dashes_in_pairs(v.dash_mode) && sm.appearance.stipple_active != 0) {
    add_dashed_pair_vertex(sm, x, y);
  } else {
    append_vertex(v, x, y);
  }
  if (v.remember_previous_vertex != 0) {
    v.previous_vertex = {x, y};
  }
}

extern "C" void vglEnd(void) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  vgl_vertex_state& v = sm.vertices;
  const std::int32_t primitive = v.current_primitive;
  if (!vgl_texture_kind_bypass(sm)) {
    draw_collected(sm, primitive);
  }
  if (is_mask_shape(primitive)) {
    vgl_end_mask_shape();
  }
  v.current_primitive = 0;
  v.drawing_mode = kVglDrawingModeNone;
  clear_primitive_progress(v, vgl_dash_mode::kCollect);
  // An arc edge no vertex took (a strip ending right after vgluArcSegment) ends here; it
  // must not bend the first edge of a later primitive.
  sm.arcs.pending_arc = 0;
}
