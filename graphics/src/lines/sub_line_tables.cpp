// Angles of the parallel sub-lines that make up a smooth line band, and what the drawing
// surface offers translucent bands.

#include "context/area_lifecycle.h"
#include "gl/gl_table.h"
#include "vgl/math.h"

void vgl_init_sub_line_tables(vgl_statemachine& sm) {
  for (std::size_t n = 1; n < kVglSubLineTableSize; ++n) {
    const float step = 160.0f / static_cast<float>(n + 1);
    for (std::size_t i = 1; i <= n; ++i) {
      const float angle = static_cast<float>(i) * step + 10.0f;
      mth_cos_sin_degree(angle, &sm.lines.sub_line_cos[n][i], &sm.lines.sub_line_sin[n][i]);
    }
  }
  GLint alpha_bits = 0;
  vgl_gl.GetIntegerv(GL_ALPHA_BITS, &alpha_bits);
  sm.lines.destination_alpha = alpha_bits >= 8 ? 1 : 0;
}
