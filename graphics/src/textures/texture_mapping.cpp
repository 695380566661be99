// vglFormatTexture: how the bound texture is laid over a shape.

#include <cmath>

#include "appearance/appearance_internal.h"
#include "math/near_zero.h"
#include "state/statemachine.h"
#include "vgl/errors.h"
#include "vgl/math.h"
#include "vgl/texture.h"

namespace {

constexpr std::int32_t kMinFormatPoints = 2;
constexpr std::int32_t kMaxFormatPoints = 4095;

bool valid_anchor(std::uint8_t anchor) { return anchor <= VGL_TEXTURE_ANCHOR_MAX; }

struct texture_repeats {
  float x;
  float y;
};

// How often the image repeats across the shape's extent.
texture_repeats repeat_counts(const vgl_texture* bound, float extent_x, float extent_y, float repeat_x,
                      float repeat_y) {
  // With no bound texture nothing repeats, and vglFormatTexture also zeroes both offsets.
  if (bound == nullptr) {
    return {0.0f, 0.0f};
  }
  const auto tw = static_cast<float>(bound->width);
  const auto th = static_cast<float>(bound->height);
  if (repeat_x > 0.0f && repeat_y > 0.0f) {
    return {repeat_x, repeat_y};
  }
  // When only one count is given, the other is chosen so that each repeat keeps the image's aspect
  // ratio across the shape.
  if (repeat_x > 0.0f) {  // keep the image's aspect across y
    if (vgl_near_zero(extent_x)) {
      return {0.0f, 0.0f};
    }
    // Example: a 64 x 32 image on a 100 x 50 shape with repeat_x 2 gives 2 * (64 / 32) * (50 /
    // 100) = 2 repeats along y.
    return {repeat_x, repeat_x * vgl_guarded_div(tw, th) * vgl_guarded_div(extent_y, extent_x)};
  }
  if (repeat_y > 0.0f) {  // keep the image's aspect across x
    if (vgl_near_zero(extent_y)) {
      return {0.0f, 0.0f};
    }
    return {repeat_y * vgl_guarded_div(th, tw) * vgl_guarded_div(extent_x, extent_y), repeat_y};
  }
  // Natural size: one texel per pixel.
  const vgl_transform_state& t = vgl_state().transform;
  // When neither count is given, a 64-texel image at 0.5 units per pixel spans 32 units, so an
  // extent of 200 units takes 6.25 repeats.
  return {vgl_guarded_div(extent_x, tw * t.pixel_size_x), vgl_guarded_div(extent_y, th * t.pixel_size_y)};
}

float anchor_offset(std::uint8_t anchor, float repeats) {
  switch (anchor) {
    case VGL_TEXTURE_ANCHOR_CENTER:
      // Centres the repeats on the shape: 3 repeats give an offset of -1, and 1.5 repeats give
      // -0.25.
      return (1.0f - repeats) * 0.5f;
    case VGL_TEXTURE_ANCHOR_MAX:
      // Makes the offset plus the repeats a whole number: 2.3 repeats give 3 - 2.3 = 0.7.
      return static_cast<float>(mth_f_to_l_ceil(repeats)) - repeats;
    default:
      return 0.0f;
  }
}

}  // namespace

extern "C" void vglFormatTexture(std::int32_t count, const float* xs, const float* ys, float repeat_x,
                                 float repeat_y, std::uint8_t anchor_x, std::uint8_t anchor_y) {
  if (!vgl_has_context()) {
    return;
  }
  // A count outside 2..4095, a null array or an anchor above VGL_TEXTURE_ANCHOR_MAX raises
  // VGL_ERR_FORMAT_TEXTURE with the count, and the stored mapping is left unchanged.
  if (count < kMinFormatPoints || count > kMaxFormatPoints || xs == nullptr || ys == nullptr ||
      !valid_anchor(anchor_x) || !valid_anchor(anchor_y)) {
    vexSetError(VGL_ERR_FORMAT_TEXTURE, count);
    return;
  }
  const auto n = static_cast<std::uint32_t>(count);
  vgl_texture_mapping& m = vgl_state().textures.mapping;
  // Takes the bounding box of all count points. Each extent is max minus min, so a shape whose
  // points share an x has extent_x 0.
  m.shape_min_x = mth_get_min_value(n, xs);
  m.shape_min_y = mth_get_min_value(n, ys);
  m.shape_extent_x = mth_get_max_value(n, xs) - m.shape_min_x;
  m.shape_extent_y = mth_get_max_value(n, ys) - m.shape_min_y;
  const vgl_texture* bound = vgl_bound_texture(vgl_state());
  const texture_repeats repeats = repeat_counts(bound, m.shape_extent_x, m.shape_extent_y, repeat_x, repeat_y);
  m.repeat_x = repeats.x;
  m.repeat_y = repeats.y;
  m.offset_x = bound == nullptr ? 0.0f : anchor_offset(anchor_x, repeats.x);
  m.offset_y = bound == nullptr ? 0.0f : anchor_offset(anchor_y, repeats.y);
}
