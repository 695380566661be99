// Automatic texture coordinates: the image repeats repeat_x times across the shape's extent,
// shifted by the offset. A padded texture's image fills only part of its power-of-two
// texture, so the coordinates are scaled to that part.

#include "textures/texture_coordinates.h"

#include "appearance/appearance_internal.h"
#include "textures/texture_table.h"
#include "vgl/math.h"
#include "vgl/primitives.h"

namespace {

struct texture_coverage {
  float x;
  float y;
};

// The part of its power-of-two texture that the bound image covers: all of it when stretched
// (or when nothing is bound).
texture_coverage image_coverage(const vgl_texture* bound) {
  if (bound == nullptr || bound->stretched != 0) {
    return {1.0f, 1.0f};
  }
  const vgl::textures::image_size gl_size = vgl_texture_gl_size(*bound);
  const auto share = [](std::uint32_t image, std::uint32_t texture) {
    return texture == 0 ? 0.0f : static_cast<float>(image) / static_cast<float>(texture);
  };
  return {share(bound->width, gl_size.width), share(bound->height, gl_size.height)};
}

float mapped(float position, float minimum, float extent, float repeats, float offset, float coverage) {
  if (vgluFloatIsEqual(extent, 0.0f)) {
    return coverage;
  }
  return (repeats * (position - minimum) / extent + offset) * coverage;
}

}  // namespace

void vgl_set_texture_coordinates(float x, float y) {
  const vgl_statemachine& sm = vgl_state();
  const vgl_texture_mapping& m = sm.textures.mapping;
  const texture_coverage coverage = image_coverage(vgl_bound_texture(sm));
  vglTexCoord2f(mapped(x, m.shape_min_x, m.shape_extent_x, m.repeat_x, m.offset_x, coverage.x),
                mapped(y, m.shape_min_y, m.shape_extent_y, m.repeat_y, m.offset_y, coverage.y));
}
