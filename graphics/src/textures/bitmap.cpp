// vgluDrawBitmap: an image of the texture table drawn one texel per screen pixel.

#include <GL/gl.h>

#include <array>

#include "appearance/appearance_internal.h"
#include "gl/gl_table.h"
#include "state/statemachine.h"
#include "textures/texture_table.h"
#include "vgl/appearance.h"
#include "vgl/errors.h"
#include "vgl/primitives.h"
#include "vgl/texture.h"

namespace {

struct quad_corner {
  float x;
  float y;
};

// The corner opposite (x, y) of an image of width x height screen pixels under the current
// transformation.
quad_corner opposite_corner(const vgl_transform_state& t, float x, float y, const vgl_texture& entry) {
  // The width in drawing units is the texel count times the pixel size, scale and viewport ratio
  // of x; the height uses the same factors of y.
  return {x + t.viewport_ratio_x * t.scale_x * t.pixel_size_x * static_cast<float>(entry.width),
          y + t.pixel_size_y * static_cast<float>(entry.height) * t.scale_y * t.viewport_ratio_y};
}

// This is the fraction of the GL texture that the image fills; for example 100 of 128 gives
// 0.78125. A zero texture side gives 0 instead of dividing by zero.
float share(std::uint32_t image, std::uint32_t texture) {
  return texture == 0 ? 0.0f : static_cast<float>(image) / static_cast<float>(texture);
}

// Binds the table entry and lays the mapping over the quad, anchored at its minimum corner.
// Texture coordinates run from 0 to s_max and t_max, so only the image part of a padded texture is
// sampled.
void draw_textured_quad(std::int32_t index, quad_corner a, quad_corner b, float s_max, float t_max) {
  const std::array<float, 2> xs{a.x, b.x};
  const std::array<float, 2> ys{a.y, b.y};
  vglBindTexture(VGL_TEXTURE, index);
  vglFormatTexture(2, xs.data(), ys.data(), 1.0f, 1.0f, VGL_TEXTURE_ANCHOR_MIN, VGL_TEXTURE_ANCHOR_MIN);
  vglEnable(VGL_TEXTURE);
  vglBegin(VGL_POLYGON);
  vglTexVertex4f(a.x, a.y, 0.0f, 0.0f);
  vglTexVertex4f(b.x, a.y, s_max, 0.0f);
  vglTexVertex4f(b.x, b.y, s_max, t_max);
  vglTexVertex4f(a.x, b.y, 0.0f, t_max);
  vglEnd();
}

}  // namespace

extern "C" void vgluDrawBitmap(std::int32_t index, float x, float y) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  const vgl_texture* entry = vgl_texture_entry(index);
  // If the entry is unknown or unloaded, or a primitive is open, the call reports
  // VGL_ERR_DRAW_BITMAP with the index and draws nothing.
  if (entry == nullptr || entry->loaded == 0 || vgl_primitive_open()) {
    vexSetError(VGL_ERR_DRAW_BITMAP, index);
    return;
  }
  const quad_corner corner = opposite_corner(sm.transform, x, y, *entry);
  const vgl::textures::image_size gl_size = vgl_texture_gl_size(*entry);
  const bool texture_was_on = sm.appearance.texture_enabled != 0;
  const bool modulate_was_on = sm.appearance.texture_modulate != 0;
  // The image's own colours, not tinted by the current colour.
  if (modulate_was_on || sm.vertices.static_sequence_recording != 0) {
    vgl_set_texture_modulate(sm, false);
  }
  draw_textured_quad(index, {x, y}, corner, share(entry->width, gl_size.width),
                     share(entry->height, gl_size.height));
  // draw_textured_quad leaves texturing on. Texturing is turned off again only if it was off
  // before, and modulate is restored only if it was on.
  if (!texture_was_on) {
    vglDisable(VGL_TEXTURE);
  }
  if (modulate_was_on) {
    vgl_set_texture_modulate(sm, true);
  }
}
