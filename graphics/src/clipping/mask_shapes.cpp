// Writing mask shapes into the stencil buffer. Each shape owns one bit, and glStencilMask
// limits both the clear and the writes to it, so defining one mask never disturbs another.

#include <algorithm>
#include <array>
#include <cmath>

#include "clipping/clipping_internal.h"
#include "clipping/mask_shapes.h"
#include "gl/gl_table.h"
#include "vgl/primitives.h"
#include "vgl/transform.h"

namespace {

constexpr std::array<std::uint32_t, 2> kShapeStencilBits = {kVglStencilBitShape1, kVglStencilBitShape2};

// Pixels beyond the outline's extreme vertices still inside the bounds: more than the
// difference between these conversions and GL's own transformation of the vertices.
constexpr float kBoundsMargin = 2.0f;
// Farther than any viewport reaches; also keeps the conversion to int32 defined.
constexpr float kBoundsLimit = 1.0e8f;

}  // namespace

void vgl_bound_mask_shape(vgl_statemachine& sm, vgl_mask_shape& shape, const vgl_vertex* vertices,
                          std::int32_t count) {
  float x_min = kBoundsLimit;
  float y_min = kBoundsLimit;
  float x_max = -kBoundsLimit;
  float y_max = -kBoundsLimit;
  for (std::int32_t i = 0; i < count; ++i) {
    float px = 0.0f;
    float py = 0.0f;
    vgl_convert_point_to_pixel(sm.transform.matrix.data(), vertices[i].x, vertices[i].y, &px, &py);
    if (!(std::fabs(px) < kBoundsLimit) || !(std::fabs(py) < kBoundsLimit)) {
      shape.bounded = 0;  // not finite, or too far to bound: the whole viewport may be covered
      return;
    }
    x_min = std::min(x_min, px);
    y_min = std::min(y_min, py);
    x_max = std::max(x_max, px);
    y_max = std::max(y_max, py);
  }
  const auto x = static_cast<std::int32_t>(std::floor(x_min - kBoundsMargin));
  const auto y = static_cast<std::int32_t>(std::floor(y_min - kBoundsMargin));
  shape.pixel_bounds = {x, y, static_cast<std::int32_t>(std::ceil(x_max + kBoundsMargin)) - x,
                        static_cast<std::int32_t>(std::ceil(y_max + kBoundsMargin)) - y};
  shape.bounded = count > 0 ? 1 : 0;
}

void vgl_begin_mask_shape(vgl_statemachine& sm, std::size_t shape) {
  const std::uint32_t bit = kShapeStencilBits.at(shape);
  vgl_start_stencil_write(sm, bit, 0);
  vgl_gl.StencilFunc(GL_ALWAYS, kVglAllStencilBits, bit);
  sm.clipping.stencil_written = 1;
}

void vgl_write_mask_shape(vgl_statemachine& sm, std::size_t shape) {
  vgl_vertex_state& v = sm.vertices;
  vexDrawVertexArray(GL_TRIANGLE_FAN, v.vertex_count, &v.vertices[0].x);
  vgl_mask_shape& record = sm.clipping.mask_shapes.at(shape);
  vgl_bound_mask_shape(sm, record, &v.vertices[0], v.vertex_count);
  v.vertex_count = 0;
  record.defined = 1;
}

void vgl_end_mask_shape() { vgl_finish_stencil_write(); }
