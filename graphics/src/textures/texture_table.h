#ifndef VGL_TEXTURES_TEXTURE_TABLE_H
#define VGL_TEXTURES_TEXTURE_TABLE_H

// Access to the panel's texture table. A null table counts as a table without entries, in
// both builds, so that no caller can index through it.

#include <cstdint>

#include "state/statemachine.h"
#include "textures/texture_images.h"

// Entry `index` of the table in `r`, or null when the index lies outside the table.
inline vgl_texture* vgl_texture_entry(const vgl_resource_state& r, std::int32_t index) {
  if (r.textures == nullptr || index < 0 || static_cast<std::uint32_t>(index) >= r.texture_count) {
    return nullptr;
  }
  return &r.textures[index];
}

// Entry `index` of the context's table, or null when the index lies outside the table.
inline vgl_texture* vgl_texture_entry(std::int32_t index) {
  return vgl_texture_entry(vgl_state().resources, index);
}

// The power-of-two size an entry was uploaded at.
inline vgl::textures::image_size vgl_texture_gl_size(const vgl_texture& entry) {
  const vgl_size_state& sizes = vgl_state().sizes;
  return vgl::textures::power_of_two_size({entry.width, entry.height},
                                          {sizes.texture_buffer_width, sizes.texture_buffer_height});
}

#endif
