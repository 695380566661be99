// Writing mask shapes into the stencil buffer. Each shape owns one bit, and glStencilMask
// limits both the clear and the writes to it, so defining one mask never disturbs another.

#include <array>

#include "clipping/mask_shapes.h"
#include "gl/gl_table.h"
#include "vgl/appearance.h"
#include "vgl/primitives.h"

namespace {

constexpr std::array<GLuint, 2> kShapeStencilBits = {1, 2};
constexpr GLint kAllStencilBits = 0xFFFF;

}  // namespace

void vgl_begin_mask_shape(vgl_statemachine& sm, std::size_t shape) {
  const GLuint bit = kShapeStencilBits.at(shape);
  vexEnable(GL_STENCIL_TEST);
  vgl_gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  vgl_gl.StencilMask(bit);
  vgl_gl.ClearStencil(0);
  vgl_gl.Clear(GL_STENCIL_BUFFER_BIT);
  vgl_gl.StencilFunc(GL_ALWAYS, kAllStencilBits, bit);
  vgl_gl.StencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
  sm.clipping.stencil_written = 1;
}

void vgl_write_mask_shape(vgl_statemachine& sm, std::size_t shape) {
  vgl_vertex_state& v = sm.vertices;
  vexDrawVertexArray(GL_TRIANGLE_FAN, v.vertex_count, &v.vertices[0].x);
  v.vertex_count = 0;
  sm.clipping.mask_shapes.at(shape).defined = 1;
}

void vgl_end_mask_shape() {
  vgl_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  vgl_gl.StencilMask(0);
}
