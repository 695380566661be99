/*
 * Records the screen's pixel size and the texture buffer's width and height.
 */
#ifndef VGL_STATE_SIZE_STATE_H
#define VGL_STATE_SIZE_STATE_H

#include <cstdint>

struct vgl_size_state {
  std::uint32_t screen_width;
  std::uint32_t screen_height;
  std::uint32_t texture_buffer_width;
  std::uint32_t texture_buffer_height;
};

#endif
