// Submitting vertex arrays to GL. Outside recording the client arrays are used, with the
// vertex pointer rebound and the texture-coordinate array toggled only on change; while a
// static sequence is recorded the vertices go into the list as immediate-mode calls, since
// a display list does not capture client arrays.

#include "primitives/vertex_arrays.h"
#include "appearance/appearance_internal.h"
#include "gl/gl_table.h"
#include "vgl/primitives.h"

namespace {

void bind_vertices(vgl_vertex_state& v, const float* vertices) {
  if (v.bound_vertex_pointer != vertices) {
    vgl_gl.VertexPointer(2, GL_FLOAT, 0, vertices);
    v.bound_vertex_pointer = vertices;
  }
}

void set_texcoord_array(vgl_vertex_state& v, bool enabled) {
  if ((v.texcoord_array_enabled != 0) == enabled) {
    return;
  }
  if (enabled) {
    vgl_gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
  } else {
    vgl_gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  v.texcoord_array_enabled = enabled ? 1 : 0;
}

void record_immediate(GLenum gl_mode, std::int32_t count, const float* vertices, const float* texcoords) {
  vgl_gl.Begin(gl_mode);
  for (std::int32_t i = 0; i < count; ++i) {
    if (texcoords != nullptr) {
      vgl_gl.TexCoord2f(texcoords[2 * i], texcoords[2 * i + 1]);
    }
    vgl_gl.Vertex2f(vertices[2 * i], vertices[2 * i + 1]);
  }
  vgl_gl.End();
}

}  // namespace

void vgl_draw_vertex_range(std::uint32_t gl_mode, const float* vertices, std::int32_t first,
                           std::int32_t count) {
  if (!vgl_has_context() || vertices == nullptr || first < 0 || count <= 0) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  if (vgl_recording_static_sequence(sm)) {
    record_immediate(gl_mode, count, vertices + 2 * static_cast<std::ptrdiff_t>(first), nullptr);
    return;
  }
  set_texcoord_array(sm.vertices, false);
  bind_vertices(sm.vertices, vertices);
  vgl_gl.DrawArrays(gl_mode, first, count);
}

extern "C" void vexDrawVertexArray(std::uint32_t gl_mode, std::int32_t count, const float* vertices) {
  vgl_draw_vertex_range(gl_mode, vertices, 0, count);
}

extern "C" void vexDrawTexVertexArray(std::uint32_t gl_mode, std::int32_t count, const float* vertices,
                                      const float* texcoords) {
  if (!vgl_has_context() || vertices == nullptr || count <= 0) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  vgl_vertex_state& v = sm.vertices;
  if (vgl_recording_static_sequence(sm)) {
    record_immediate(gl_mode, count, vertices, texcoords);
    return;
  }
  set_texcoord_array(v, true);
  bind_vertices(v, vertices);
  // GL reads texture coordinates from the context's buffer, set once by vglInit; another
  // array is pointed to for this one draw only.
  const float* own = &v.texcoords[0].x;
  const bool foreign = texcoords != nullptr && texcoords != own;
  if (foreign) {
    vgl_gl.TexCoordPointer(2, GL_FLOAT, 0, texcoords);
  }
  vgl_gl.DrawArrays(gl_mode, 0, count);
  if (foreign) {
    vgl_gl.TexCoordPointer(2, GL_FLOAT, 0, own);
  }
}
