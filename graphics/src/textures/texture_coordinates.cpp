// Texture coordinate of a vertex from the mapping of vglFormatTexture: the image repeats
// repeat_x times across the shape's extent, shifted by the offset, and a padded texture
// only spans the part of the power-of-two image the picture fills.

#include "appearance/appearance_internal.h"
#include "textures/texture_coordinates.h"
#include "vgl/math.h"
#include "vgl/primitives.h"

namespace {

constexpr std::int32_t kMinTextureSide = 64;

// Share of the power-of-two texture that the image covers along one axis.
float covered_share(std::uint32_t image_side, std::uint32_t buffer_side) {
  const std::int32_t side = mth_next_higher_power2(static_cast<std::int32_t>(image_side), kMinTextureSide,
                                                   static_cast<std::int32_t>(buffer_side));
  return side > 0 ? static_cast<float>(image_side) / static_cast<float>(side) : 1.0f;
}

float coordinate(float v, float minimum, float extent, float repeats, float offset, float share) {
  if (vgluFloatIsEqual(extent, 0.0f)) {
    return share;
  }
  return (repeats * (v - minimum) / extent + offset) * share;
}

}  // namespace

void vgl_set_texture_coordinates(float x, float y) {
  const vgl_statemachine& sm = vgl_state();
  float share_x = 1.0f;
  float share_y = 1.0f;
  const vgl_texture* texture = vgl_bound_texture(sm);
  if (texture != nullptr && texture->stretched == 0) {
    share_x = covered_share(texture->width, sm.sizes.texture_buffer_width);
    share_y = covered_share(texture->height, sm.sizes.texture_buffer_height);
  }
  const vgl_texture_mapping& m = sm.textures.mapping;
  vglTexCoord2f(coordinate(x, m.shape_min_x, m.shape_extent_x, m.repeat_x, m.offset_x, share_x),
                coordinate(y, m.shape_min_y, m.shape_extent_y, m.repeat_y, m.offset_y, share_y));
}
