// Texture-table and texture-binding state at initialisation and at each frame.

#include <cstring>

#include "context/area_lifecycle.h"
#include "gl/gl_table.h"

// Zeroes each entry's GL name, load flag, size and stretch flag, so every entry reads as not
// loaded. A null table returns at once.
void vgl_clear_texture_entries(vgl_statemachine& sm) {
  if (sm.resources.textures == nullptr) {
    return;
  }
  // The kind byte stays as the panel set it.
  for (std::uint32_t i = 0; i < sm.resources.texture_count; ++i) {
    vgl_texture& entry = sm.resources.textures[i];
    entry.gl_name = 0;
    entry.loaded = 0;
    entry.width = 0;
    entry.height = 0;
    entry.stretched = 0;
  }
}

void vgl_init_texture_data(vgl_statemachine& sm) {
  // An index equal to texture_count lies just outside the table, so vgl_texture_entry gives null
  // for it and no texture counts as bound.
  sm.textures.bound_texture_index = static_cast<std::int32_t>(sm.resources.texture_count);
  if (sm.textures.work_buffer != nullptr) {
    std::memset(sm.textures.work_buffer, 0,
                std::size_t{sm.sizes.texture_buffer_width} * sm.sizes.texture_buffer_height * 4);
  }
}

void vgl_reset_texture_binding(vgl_statemachine& sm) {
  sm.textures.bound_texture_index = static_cast<std::int32_t>(sm.resources.texture_count);
  // Unit extents stand until vglFormatTexture measures a shape.
  sm.textures.mapping.shape_extent_x = 1.0f;
  sm.textures.mapping.shape_extent_y = 1.0f;
  sm.arcs.arc_continuation = 0;
}
