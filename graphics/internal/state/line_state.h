#ifndef VGL_STATE_LINE_STATE_H
#define VGL_STATE_LINE_STATE_H

#include <array>
#include <cstdint>

#include "state/vertex_state.h"

inline constexpr std::size_t kVglSubLineTableSize = 16;
using vgl_sub_line_table = std::array<std::array<float, kVglSubLineTableSize>, kVglSubLineTableSize>;

struct vgl_line_state {
  std::int32_t segment_count;
  // Triangles that fill wide bands, held at the end of `segments`: its last fill_count places.
  std::int32_t fill_count;
  std::array<vgl_vertex, kVglVertexCapacity> segments;  // drawn with GL_LINES
  // [n][i]: angle of sub-line i of a band of n sub-lines, 1 <= i <= n <= 15.
  vgl_sub_line_table sub_line_cos;
  vgl_sub_line_table sub_line_sin;
  // The drawing surface keeps destination alpha, which translucent bands need to cover each
  // pixel once (without it they are drawn sub-line over sub-line).
  std::uint8_t destination_alpha;
};

#endif
