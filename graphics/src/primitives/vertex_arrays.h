#ifndef VGL_PRIMITIVES_VERTEX_ARRAYS_H
#define VGL_PRIMITIVES_VERTEX_ARRAYS_H

#include <cstdint>

// Draws `count` vertices from index `first` of the array `vertices`, which GL is pointed at
// as a whole: draws from different parts of one buffer keep one vertex-pointer binding.
void vgl_draw_vertex_range(std::uint32_t gl_mode, const float* vertices, std::int32_t first,
                           std::int32_t count);

#endif
