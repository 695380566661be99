// Conversions between points (user units) and pixels of the viewport.

#include "harrow/flavour.h"
#include "transform/transform_internal.h"
#include "vgl/transform.h"

namespace {

struct pixel_point {
  float x;
  float y;
};

pixel_point point_to_pixel(const float* m, const vgl_transform_state& t, float x, float y) {
  return {(m[0] * x + m[4] * y + m[12] + 1.0f) * t.half_viewport_width + t.viewport_origin_x,
          (m[1] * x + m[5] * y + m[13] + 1.0f) * t.half_viewport_height + t.viewport_origin_y};
}

void store(pixel_point p, float* out_x, float* out_y) {
  if (out_x != nullptr) {
    *out_x = p.x;
  }
  if (out_y != nullptr) {
    *out_y = p.y;
  }
}

// Program build: the pixel offset from the origin's pixel times the pixel size; a rotation
// is not undone.
pixel_point pixel_to_point_scaled(const vgl_transform_state& t, float px, float py) {
  const pixel_point origin = point_to_pixel(t.matrix.data(), t, 0.0f, 0.0f);
  return {(px - origin.x) * t.pixel_size_x, (py - origin.y) * t.pixel_size_y};
}

// Plug-in build: the exact inverse of point_to_pixel through the 2 x 2 part of the matrix.
pixel_point pixel_to_point_inverted(const vgl_transform_state& t, float px, float py) {
  const vgl_matrix& m = t.matrix;
  const float det = m[0] * m[5] - m[4] * m[1];
  const float i0 = vgl_guarded_div(m[5], det);
  const float i1 = vgl_guarded_div(-m[1], det);
  const float i4 = vgl_guarded_div(-m[4], det);
  const float i5 = vgl_guarded_div(m[0], det);
  const float tx = vgl_guarded_div(m[13] * m[4] - m[12] * m[5], det);
  const float ty = vgl_guarded_div(m[12] * m[1] - m[13] * m[0], det);
  // Normalised device coordinates of the pixel, relative to the viewport's origin.
  const float ndc_x =
      vgl_guarded_div(px - t.viewport_origin_x - t.half_viewport_width, t.half_viewport_width);
  const float ndc_y =
      vgl_guarded_div(py - t.viewport_origin_y - t.half_viewport_height, t.half_viewport_height);
  return {tx + i0 * ndc_x + i4 * ndc_y, ty + i1 * ndc_x + i5 * ndc_y};
}

}  // namespace

extern "C" void vglConvertPointToPixel(float x, float y, float* out_px, float* out_py) {
  if (!vgl_has_context()) {
    return;
  }
  const vgl_transform_state& t = vgl_state().transform;
  store(point_to_pixel(t.matrix.data(), t, x, y), out_px, out_py);
}

extern "C" void vgl_convert_point_to_pixel(const float* matrix, float x, float y, float* out_px,
                                           float* out_py) {
  if (!vgl_has_context() || matrix == nullptr) {
    return;
  }
  store(point_to_pixel(matrix, vgl_state().transform, x, y), out_px, out_py);
}

extern "C" void vglConvertPixelToPoint(float px, float py, float* out_x, float* out_y) {
  if (!vgl_has_context()) {
    return;
  }
  constexpr auto pixel_to_point = harrow::kPluginBuild ? pixel_to_point_inverted : pixel_to_point_scaled;
  store(pixel_to_point(vgl_state().transform, px, py), out_x, out_y);
}

#if HARROW_PLUGIN_BUILD
// Screen coordinates are in the screen size given to vglInit (the panel's design size); the
// viewport is the drawable's real size, which differs when the window is resized.
namespace {

// Viewport pixels per screen unit along x and y (0 for a degenerate size).
pixel_point pixels_per_screen_unit(const vgl_statemachine& sm) {
  const vgl_transform_state& t = sm.transform;
  return {vgl_guarded_div(2.0f * t.half_viewport_width, static_cast<float>(sm.sizes.screen_width)),
          vgl_guarded_div(2.0f * t.half_viewport_height, static_cast<float>(sm.sizes.screen_height))};
}

}  // namespace

extern "C" void vglConvertScreenToPoint(float sx, float sy, float* out_x, float* out_y) {
  if (!vgl_has_context()) {
    return;
  }
  const pixel_point factor = pixels_per_screen_unit(vgl_state());
  vglConvertPixelToPoint(factor.x * sx, factor.y * sy, out_x, out_y);
}

// The inverse of vglConvertScreenToPoint: pixels are divided by the same factor.
extern "C" void vglConvertPointToScreen(float x, float y, float* out_sx, float* out_sy) {
  if (!vgl_has_context()) {
    return;
  }
  const pixel_point factor = pixels_per_screen_unit(vgl_state());
  pixel_point pixel{};
  vglConvertPointToPixel(x, y, &pixel.x, &pixel.y);
  store({vgl_guarded_div(pixel.x, factor.x), vgl_guarded_div(pixel.y, factor.y)}, out_sx, out_sy);
}
#endif
