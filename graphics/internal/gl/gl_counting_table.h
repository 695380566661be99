#ifndef VGL_GL_COUNTING_TABLE_H
#define VGL_GL_COUNTING_TABLE_H

// A GL function table whose entries do nothing but count, for benchmarks that time only the
// library and for fuzzers that run without a GL context. Header-only: it needs neither
// GoogleTest nor a context. Results: zero of the return type.

#include <cstdint>
#include <type_traits>

#include "gl/gl_table.h"

namespace vgl_counting {

struct vgl_gl_call_counts {
  std::int64_t calls = 0;
  std::int64_t draws = 0;  // glDrawArrays
};

inline vgl_gl_call_counts gl_call_counts;

namespace counting_detail {

template <typename R>
R zero_of() {
  if constexpr (!std::is_void_v<R>) {
    return R{};
  }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define HARROW_COUNTING_ENTRY(ret, name, params, args) \
  inline ret count_##name params {                     \
    ++gl_call_counts.calls;                            \
    return zero_of<ret>();                             \
  }
VGL_GL_FUNCTIONS(HARROW_COUNTING_ENTRY)
#undef HARROW_COUNTING_ENTRY
#pragma GCC diagnostic pop

inline void count_draw(GLenum, GLint, GLsizei) {
  ++gl_call_counts.calls;
  ++gl_call_counts.draws;
}

}  // namespace counting_detail

inline vgl_gl_table gl_counting_table() {
  vgl_gl_table table{};
#define HARROW_INSTALL_COUNTING_ENTRY(ret, name, params, args) table.name = &counting_detail::count_##name;
  VGL_GL_FUNCTIONS(HARROW_INSTALL_COUNTING_ENTRY)
#undef HARROW_INSTALL_COUNTING_ENTRY
  table.DrawArrays = &counting_detail::count_draw;
  return table;
}

}  // namespace vgl_counting

#endif
