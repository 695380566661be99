#ifndef VGL_CLIPPING_GL_BINDING_H
#define VGL_CLIPPING_GL_BINDING_H

// The cached GL enables and the vertex-array submission the clipping area needs.

#include <cstdint>

#include "gl/gl_table.h"
#include "state/statemachine.h"

namespace vgl_clipping_gl {

inline std::uint8_t& cached_enable(vgl_statemachine& sm, GLenum capability) {
  return capability == GL_SCISSOR_TEST ? sm.appearance.gl_scissor_test_enabled
                                       : sm.appearance.gl_stencil_test_enabled;
}

// GL_STENCIL_TEST or GL_SCISSOR_TEST: GL is called only on a change, except while a static
// sequence is recorded, whose list must carry the complete state.
inline void set_capability(vgl_statemachine& sm, GLenum capability, bool on) {
  if (sm.vertices.static_sequence_recording != 0) {
    on ? vgl_gl.Enable(capability) : vgl_gl.Disable(capability);
    return;
  }
  std::uint8_t& cached = cached_enable(sm, capability);
  if ((cached != 0) != on) {
    on ? vgl_gl.Enable(capability) : vgl_gl.Disable(capability);
    cached = on ? 1 : 0;
  }
}

inline void draw_vertex_array(vgl_statemachine& sm, GLenum mode, std::int32_t count, const vgl_vertex* vertices) {
  vgl_vertex_state& v = sm.vertices;
  if (v.static_sequence_recording != 0) {
    vgl_gl.Begin(mode);
    for (std::int32_t i = 0; i < count; ++i) {
      vgl_gl.Vertex2f(vertices[i].x, vertices[i].y);
    }
    vgl_gl.End();
    return;
  }
  if (v.texcoord_array_enabled != 0) {
    vgl_gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    v.texcoord_array_enabled = 0;
  }
  if (v.bound_vertex_pointer != vertices) {
    vgl_gl.VertexPointer(2, GL_FLOAT, 0, vertices);
    v.bound_vertex_pointer = vertices;
  }
  vgl_gl.DrawArrays(mode, 0, count);
}

}  // namespace vgl_clipping_gl

#endif
