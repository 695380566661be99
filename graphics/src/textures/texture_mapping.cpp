// vglFormatTexture and the texture coordinates derived from its mapping.

#include "textures/texture_mapping.h"

#include <cmath>

#include "state/statemachine.h"
#include "textures/texture_table.h"
#include "vgl/errors.h"
#include "vgl/math.h"
#include "vgl/texture.h"

namespace {

constexpr std::int32_t kMinFormatPoints = 2;
constexpr std::int32_t kMaxFormatPoints = 4095;
constexpr float kDivisorEpsilon = 1e-6f;

// a / b, or 0 when b is about 0.
float quotient(float a, float b) { return std::fabs(b) <= kDivisorEpsilon ? 0.0f : a / b; }

bool valid_anchor(std::uint8_t anchor) { return anchor <= VGL_TEXTURE_ANCHOR_MAX; }

struct Repeats {
  float x;
  float y;
};

// How often the image repeats across the shape's extent.
Repeats repeat_counts(const vgl_texture* bound, float extent_x, float extent_y, float repeat_x,
                      float repeat_y) {
  if (bound == nullptr) {
    return {0.0f, 0.0f};
  }
  const auto tw = static_cast<float>(bound->width);
  const auto th = static_cast<float>(bound->height);
  if (repeat_x > 0.0f && repeat_y > 0.0f) {
    return {repeat_x, repeat_y};
  }
  if (repeat_x > 0.0f) {  // keep the image's aspect across y
    if (std::fabs(extent_x) <= kDivisorEpsilon) {
      return {0.0f, 0.0f};
    }
    return {repeat_x, repeat_x * quotient(tw, th) * quotient(extent_y, extent_x)};
  }
  if (repeat_y > 0.0f) {  // keep the image's aspect across x
    if (std::fabs(extent_y) <= kDivisorEpsilon) {
      return {0.0f, 0.0f};
    }
    return {repeat_y * quotient(th, tw) * quotient(extent_x, extent_y), repeat_y};
  }
  // Natural size: one texel per pixel.
  const vgl_transform_state& t = vgl_state().transform;
  return {quotient(extent_x, tw * t.pixel_size_x), quotient(extent_y, th * t.pixel_size_y)};
}

float anchor_offset(std::uint8_t anchor, float repeats) {
  switch (anchor) {
    case VGL_TEXTURE_ANCHOR_CENTER:
      return (1.0f - repeats) * 0.5f;
    case VGL_TEXTURE_ANCHOR_MAX:
      return static_cast<float>(mth_f_to_l_ceil(repeats)) - repeats;
    default:
      return 0.0f;
  }
}

// The part of its power-of-two texture that a bound image covers: (1, 1) when stretched.
vgl_vertex image_coverage(const vgl_texture* bound) {
  if (bound == nullptr || bound->stretched != 0) {
    return {1.0f, 1.0f};
  }
  const vgl::textures::ImageSize gl_size = vgl_texture_gl_size(*bound);
  return {quotient(static_cast<float>(bound->width), static_cast<float>(gl_size.width)),
          quotient(static_cast<float>(bound->height), static_cast<float>(gl_size.height))};
}

float mapped_coordinate(float position, float minimum, float extent, float repeats, float offset,
                        float coverage) {
  if (vgluFloatIsEqual(extent, 0.0f)) {
    return coverage;
  }
  return (repeats * (position - minimum) / extent + offset) * coverage;
}

}  // namespace

extern "C" void vglFormatTexture(std::int32_t count, const float* xs, const float* ys,
                                 float repeat_x, float repeat_y, std::uint8_t anchor_x,
                                 std::uint8_t anchor_y) {
  if (!vgl_has_context()) {
    return;
  }
  if (count < kMinFormatPoints || count > kMaxFormatPoints || xs == nullptr || ys == nullptr ||
      !valid_anchor(anchor_x) || !valid_anchor(anchor_y)) {
    vexSetError(VGL_ERR_FORMAT_TEXTURE, count);
    return;
  }
  const auto n = static_cast<std::uint32_t>(count);
  vgl_texture_mapping& m = vgl_state().textures.mapping;
  m.shape_min_x = mth_get_min_value(n, xs);
  m.shape_min_y = mth_get_min_value(n, ys);
  m.shape_extent_x = mth_get_max_value(n, xs) - m.shape_min_x;
  m.shape_extent_y = mth_get_max_value(n, ys) - m.shape_min_y;
  const vgl_texture* bound = vgl_bound_texture_entry();
  const Repeats repeats =
      repeat_counts(bound, m.shape_extent_x, m.shape_extent_y, repeat_x, repeat_y);
  m.repeat_x = repeats.x;
  m.repeat_y = repeats.y;
  m.offset_x = bound == nullptr ? 0.0f : anchor_offset(anchor_x, repeats.x);
  m.offset_y = bound == nullptr ? 0.0f : anchor_offset(anchor_y, repeats.y);
}

vgl_vertex vgl_texture_coordinates_at(float x, float y) {
  const vgl_texture_mapping& m = vgl_state().textures.mapping;
  const vgl_vertex coverage = image_coverage(vgl_bound_texture_entry());
  return {mapped_coordinate(x, m.shape_min_x, m.shape_extent_x, m.repeat_x, m.offset_x, coverage.x),
          mapped_coordinate(y, m.shape_min_y, m.shape_extent_y, m.repeat_y, m.offset_y, coverage.y)};
}

vgl_vertex vgl_map_texture_vertex(float s, float t) {
  const vgl_texture_mapping& m = vgl_state().textures.mapping;
  return {s * (m.repeat_x + m.offset_x), t * (m.repeat_y + m.offset_y)};
}
