// The library's own 2D transformation, kept in step with the GL modelview matrix so that
// drawing code converts pixel widths to points without reading anything back from GL.

#include <algorithm>
#include <cmath>

#include "context/area_lifecycle.h"
#include "gl/gl_table.h"
#include "transform/transform_internal.h"
#include "vgl/errors.h"
#include "vgl/math.h"
#include "vgl/transform.h"

namespace {

// While a primitive is open, raises error_code with argument 0 and returns true, so the calling
// transform leaves its matrix untouched.
bool refused_inside_primitive(std::int32_t error_code) {
  if (vgl_primitive_open()) {
    vexSetError(error_code, 0);
    return true;
  }
  return false;
}

// Gives units per pixel as the ortho range over the viewport size: ortho 0..800 on a 400-pixel
// viewport gives 800 / 400 = 2.
void update_pixel_size_for_viewport(vgl_transform_state& t) {
  t.pixel_size_x = std::fabs((t.ortho_right - t.ortho_left) / (2.0f * t.half_viewport_width));
  t.pixel_size_y = std::fabs((t.ortho_top - t.ortho_bottom) / (2.0f * t.half_viewport_height));
}

void apply_translation(vgl_matrix& m, float x, float y) {
  // Right-multiplies by a translation, so x and y are taken in the current scaled and rotated
  // frame: with m[0] = 2, x = 3 adds 6 to m[12].
  m[12] += m[0] * x + m[4] * y;
  m[13] += m[1] * x + m[5] * y;
}

// GL's modelview stack has room for at least 32 matrices, the current one included, so one
// level fewer than the library's stack: the deepest level is kept by the library alone.
std::uint32_t query_gl_stack_levels() {
  GLint depth = 0;
  vgl_gl.GetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &depth);
  // A depth of 32 gives 31 levels. A depth left at 0 or 1 gives 0 levels, and then every push is
  // kept by the library alone.
  return depth > 1 ? static_cast<std::uint32_t>(depth - 1) : 0;
}

// Called with the depth before the push is counted.
void gl_push(const vgl_transform_state& t) {
  // Only the first gl_stack_levels pushes reach GL; deeper levels live only in the library's
  // stack.
  if (t.stack_depth < t.gl_stack_levels) {
    vgl_gl.PushMatrix();
  }
}

// Called with the depth after the pop is counted, once the library's matrix is restored.
void gl_pop(const vgl_transform_state& t) {
  if (t.stack_depth < t.gl_stack_levels) {
    vgl_gl.PopMatrix();
  } else {
    // A level that was never pushed on GL is undone by loading the restored matrix instead. With
    // 31 GL levels, popping from depth 32 to 31 loads the matrix, while popping from 31 to 30 pops
    // GL.
    vgl_gl.LoadMatrixf(t.matrix.data());
  }
}

vgl_matrix_stack_entry snapshot(const vgl_transform_state& t) {
  return {t.matrix, t.pixel_size_x, t.pixel_size_y, t.scale_x, t.scale_y, t.rotation};
}

// Scales one column pair of the matrix and the matching pixel size and scale factor.
void scale_axis(vgl_matrix& m, std::size_t first, float s, float& pixel_size, float& scale) {
  // The matrix is column-major: first = 0 scales the x column m[0..3], and first = 4 scales the y
  // column m[4..7].
  for (std::size_t i = first; i < first + 4; ++i) {
    m[i] *= s;
  }
  // For example, s = 2 halves the pixel size from 0.5 to 0.25 and doubles the scale. A near-zero s
  // would blow up the division, so the pixel size is reset to 1 and the scale is left as it was.
  if (std::fabs(s) > vgl_near_zero_limit) {
    pixel_size = std::fabs(pixel_size / s);
    scale = std::fabs(scale * s);
  } else {
    pixel_size = 1.0f;
  }
}

}  // namespace

// Needs a current context, because vglViewport and vglOrtho return without one. The depth is
// zeroed first because both refuse a pushed stack. vglOrtho ends in vglLoadIdentity, which sets
// the matrix and pixel sizes that the stack slots then copy.
void vgl_init_transformation(vgl_statemachine& sm) {
  vgl_transform_state& t = sm.transform;
  t.stack_depth = 0;
  t.pixel_size_x = t.pixel_size_y = 1.0f;
  t.scale_x = t.scale_y = 1.0f;
  // Values of 1 keep the pixel-size divisions finite if vglViewport below refuses.
  t.half_viewport_width = t.half_viewport_height = 1.0f;
  t.viewport_ratio_x = t.viewport_ratio_y = 1.0f;
  t.rotation = 0.0f;
  t.gl_stack_levels = query_gl_stack_levels();
  const auto width = static_cast<float>(sm.sizes.screen_width);
  const auto height = static_cast<float>(sm.sizes.screen_height);
  t.ortho_left = 0.0f;
  t.ortho_right = width;
  t.ortho_bottom = 0.0f;
  t.ortho_top = height;
  vgl_gl.MatrixMode(GL_PROJECTION);
  vgl_gl.LoadIdentity();
  vgl_gl.MatrixMode(GL_MODELVIEW);
  vglViewport(0, 0, static_cast<std::int32_t>(sm.sizes.screen_width),
              static_cast<std::int32_t>(sm.sizes.screen_height));
  vglOrtho(0.0f, width, 0.0f, height);
  // Every slot starts as this initial state. vglPushMatrixAndTranslate later writes only the
  // translation of its slot.
  for (vgl_matrix_stack_entry& entry : t.stack) {
    entry = {t.matrix, t.pixel_size_x, t.pixel_size_y, 1.0f, 1.0f, 0.0f};
  }
}

void vgl_unwind_gl_matrix_stack(vgl_statemachine& sm) {
  // Levels a frame left pushed would otherwise stay on the GL stack and, frame after frame,
  // overflow it, after which GL and the library no longer agree.
  const std::uint32_t gl_levels = std::min(sm.transform.stack_depth, sm.transform.gl_stack_levels);
  for (std::uint32_t level = 0; level < gl_levels; ++level) {
    vgl_gl.PopMatrix();
  }
  sm.transform.stack_depth = 0;
}

extern "C" void vglViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  vgl_transform_state& t = sm.transform;
  // Refused, with nothing changed, while any matrix is pushed or a primitive is open.
  if (t.stack_depth != 0 || vgl_primitive_open()) {
    vexSetError(VGL_ERR_VIEWPORT, 0);
    return;
  }
  // A width or height below 1 raises the error but still sets a viewport: half the screen,
  // centred. For example, 800 x 600 gives 200, 150, 400, 300.
  if (width < 1 || height < 1) {
    vexSetError(VGL_ERR_VIEWPORT, 0);
    x = static_cast<std::int32_t>(sm.sizes.screen_width / 4);
    y = static_cast<std::int32_t>(sm.sizes.screen_height / 4);
    width = static_cast<std::int32_t>(sm.sizes.screen_width / 2);
    height = static_cast<std::int32_t>(sm.sizes.screen_height / 2);
  }
  vgl_gl.Viewport(x, y, width, height);
  t.viewport_origin_x = static_cast<float>(x);
  t.viewport_origin_y = static_cast<float>(y);
  t.half_viewport_width = static_cast<float>(width) * 0.5f;
  t.half_viewport_height = static_cast<float>(height) * 0.5f;
  t.viewport_ratio_x = static_cast<float>(width) / static_cast<float>(sm.sizes.screen_width);
  t.viewport_ratio_y = static_cast<float>(height) / static_cast<float>(sm.sizes.screen_height);
  update_pixel_size_for_viewport(t);
}

extern "C" void vglOrtho(float left, float right, float bottom, float top) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_transform_state& t = vgl_state().transform;
  const bool finite =
      std::isfinite(left) && std::isfinite(right) && std::isfinite(bottom) && std::isfinite(top);
  // Refuses non-finite bounds, a range narrower than vgl_near_zero_limit on either axis, an open
  // primitive or a pushed stack. Nothing changes on refusal.
  if (vgl_primitive_open() || !finite || std::fabs(top - bottom) < vgl_near_zero_limit ||
      t.stack_depth != 0 || std::fabs(right - left) < vgl_near_zero_limit) {
    vexSetError(VGL_ERR_ORTHO, 0);
    return;
  }
  t.ortho_left = left;
  t.ortho_right = right;
  t.ortho_bottom = bottom;
  t.ortho_top = top;
  t.ortho_matrix = {};
  // Maps left..right and bottom..top onto -1..1. With left 0 and right 800, m[0] = 2 / 800 and
  // m[12] = -1, so x = 0 lands on -1 and x = 800 on 1.
  t.ortho_matrix[0] = 2.0f / (right - left);
  t.ortho_matrix[5] = 2.0f / (top - bottom);
  t.ortho_matrix[10] = 1.0f;
  t.ortho_matrix[12] = -(left + right) / (right - left);
  t.ortho_matrix[13] = -(bottom + top) / (top - bottom);
  t.ortho_matrix[15] = 1.0f;
  // The GL projection stays identity; the ortho matrix becomes the modelview matrix through
  // vglLoadIdentity.
  vglLoadIdentity();
}

extern "C" void vglLoadIdentity(void) {
  if (!vgl_has_context() || refused_inside_primitive(VGL_ERR_LOAD_IDENTITY)) {
    return;
  }
  vgl_transform_state& t = vgl_state().transform;
  t.matrix = t.ortho_matrix;
  // The range is widened by one unit: ortho 0..800 on an 800-pixel viewport gives a pixel size of
  // 801 / 800.
  t.pixel_size_x = std::fabs((t.ortho_right - t.ortho_left + 1.0f) / (2.0f * t.half_viewport_width));
  t.pixel_size_y = std::fabs((t.ortho_top - t.ortho_bottom + 1.0f) / (2.0f * t.half_viewport_height));
  t.scale_x = 1.0f;
  t.scale_y = 1.0f;
  vgl_gl.LoadMatrixf(t.matrix.data());
}

extern "C" void vglTranslatef(float x, float y) {
  if (!vgl_has_context() || refused_inside_primitive(VGL_ERR_TRANSLATE)) {
    return;
  }
  apply_translation(vgl_state().transform.matrix, x, y);
  vgl_gl.Translatef(x, y, 0.0f);
}

extern "C" void vglRotatef(float angle_degrees) {
  if (!vgl_has_context() || refused_inside_primitive(VGL_ERR_ROTATE)) {
    return;
  }
  vgl_transform_state& t = vgl_state().transform;
  const float a = vgluModuloAngle(angle_degrees);
  float c = 0.0f;
  float s = 1.0f;
  // At exactly 90 degrees, cos and sin take the exact values 0 and 1 instead of results from
  // mth_cos_degree and mth_sin_degree.
  if (!vgluFloatIsEqual(a, 90.0f)) {
    c = mth_cos_degree(a);
    s = mth_sin_degree(a);
  }
  vgl_matrix& m = t.matrix;
  const float m0 = m[0];
  const float m1 = m[1];
  const float m4 = m[4];
  const float m5 = m[5];
  // Right-multiplies the 2 x 2 part by a rotation. At 90 degrees the new x column is the old y
  // column, and the new y column is the negated old x column.
  m[0] = m0 * c + m4 * s;
  m[4] = m4 * c - m0 * s;
  m[1] = m1 * c + m5 * s;
  m[5] = m5 * c - m1 * s;
  t.rotation += a;
  vgl_gl.Rotatef(a, 0.0f, 0.0f, 1.0f);
}

extern "C" void vglScalef(float sx, float sy) {
  if (!vgl_has_context() || refused_inside_primitive(VGL_ERR_SCALE)) {
    return;
  }
  vgl_transform_state& t = vgl_state().transform;
  scale_axis(t.matrix, 0, sx, t.pixel_size_x, t.scale_x);
  scale_axis(t.matrix, 4, sy, t.pixel_size_y, t.scale_y);
  vgl_gl.Scalef(sx, sy, 1.0f);
}

extern "C" void vglPushMatrix(void) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_transform_state& t = vgl_state().transform;
  if (t.stack_depth >= VGL_MATRIX_STACK_DEPTH || vgl_primitive_open()) {
    vexSetError(VGL_ERR_PUSH_MATRIX, 0);
    return;
  }
  // Saved before gl_push, which must see the depth before it is counted.
  t.stack[t.stack_depth] = snapshot(t);
  gl_push(t);
  ++t.stack_depth;
}

extern "C" void vglPopMatrix(void) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_transform_state& t = vgl_state().transform;
  if (t.stack_depth == 0 || vgl_primitive_open()) {
    vexSetError(VGL_ERR_POP_MATRIX, 0);
    return;
  }
  // Decremented first, because the slot to restore sits at the new depth and gl_pop needs that
  // depth.
  --t.stack_depth;
  const vgl_matrix_stack_entry& saved = t.stack[t.stack_depth];
  t.matrix = saved.matrix;
  t.pixel_size_x = saved.pixel_size_x;
  t.pixel_size_y = saved.pixel_size_y;
  t.scale_x = saved.scale_x;
  t.scale_y = saved.scale_y;
  t.rotation = saved.rotation;
  gl_pop(t);
}

extern "C" void vglPushMatrixAndTranslate(float x, float y) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_transform_state& t = vgl_state().transform;
  if (t.stack_depth >= VGL_MATRIX_STACK_DEPTH || vgl_primitive_open()) {
    vexSetError(VGL_ERR_PUSH_MATRIX_AND_TRANSLATE, 0);
    return;
  }
  // Only the translation of the slot is written; the rest keeps whatever an earlier push left.
  // vglPopMatrixAndTranslate reads back just these two values.
  vgl_matrix& saved = t.stack[t.stack_depth].matrix;
  saved[12] = t.matrix[12];
  saved[13] = t.matrix[13];
  gl_push(t);
  ++t.stack_depth;
  apply_translation(t.matrix, x, y);
  vgl_gl.Translatef(x, y, 0.0f);
}

extern "C" void vglPopMatrixAndTranslate(void) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_transform_state& t = vgl_state().transform;
  if (t.stack_depth == 0 || vgl_primitive_open()) {
    vexSetError(VGL_ERR_POP_MATRIX_AND_TRANSLATE, 0);
    return;
  }
  --t.stack_depth;
  // Only the translation is restored. Any scale or rotation applied since the push, and the pixel
  // sizes, stay as they are.
  t.matrix[12] = t.stack[t.stack_depth].matrix[12];
  t.matrix[13] = t.stack[t.stack_depth].matrix[13];
  gl_pop(t);
}
