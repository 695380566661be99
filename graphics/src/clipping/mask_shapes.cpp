// Writing mask shapes into the stencil buffer. Each shape owns one bit, and glStencilMask
// limits both the clear and the writes to it, so defining one mask never disturbs another.

#include <array>

#include "clipping/clipping_internal.h"
#include "clipping/mask_shapes.h"
#include "gl/gl_table.h"
#include "vgl/primitives.h"

namespace {

constexpr std::array<std::uint32_t, 2> kShapeStencilBits = {kVglStencilBitShape1, kVglStencilBitShape2};

}  // namespace

void vgl_begin_mask_shape(vgl_statemachine& sm, std::size_t shape) {
  const std::uint32_t bit = kShapeStencilBits.at(shape);
  vgl_start_stencil_write(sm, bit, 0);
  vgl_gl.StencilFunc(GL_ALWAYS, kVglAllStencilBits, bit);
  sm.clipping.stencil_written = 1;
}

void vgl_write_mask_shape(vgl_statemachine& sm, std::size_t shape) {
  vgl_vertex_state& v = sm.vertices;
  vexDrawVertexArray(GL_TRIANGLE_FAN, v.vertex_count, &v.vertices[0].x);
  v.vertex_count = 0;
  sm.clipping.mask_shapes.at(shape).defined = 1;
}

void vgl_end_mask_shape() { vgl_finish_stencil_write(); }
