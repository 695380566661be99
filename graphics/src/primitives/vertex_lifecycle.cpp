// Vertex buffers at initialisation: the GL array pointers are set once to the context's
// buffers, which stay at the same address for the life of the context.

#include "context/area_lifecycle.h"
#include "gl/gl_table.h"

void vgl_init_vertex_data(vgl_statemachine& sm) {
  vgl_vertex_state& v = sm.vertices;
  vgl_gl.TexCoordPointer(2, GL_FLOAT, 0, v.texcoords.data());
  vgl_gl.VertexPointer(2, GL_FLOAT, 0, v.vertices.data());
  v.bound_vertex_pointer = v.vertices.data();
  v.vertex_count = 0;
  sm.lines.segment_count = 0;
  sm.lines.fill_count = 0;
  v.texcoord_count = 0;
  v.line_kind = kVglLineKindStrip;
  v.vertices = {};
  sm.lines.segments = {};
  v.texcoords = {};
  v.loop_pending = 0;
  v.remember_previous_vertex = 1;
  sm.appearance.line_caps = 1;
  sm.arcs.segment_direction = 1;
  sm.arcs.segment_angle = 90.0f;
  v.current_primitive = 0;
}
