#ifndef HARROW_TESTS_GRAPHICS_PANEL_FRAME_H
#define HARROW_TESTS_GRAPHICS_PANEL_FRAME_H

// A fixture for drawing tests of the clipping and curve areas: each test starts a frame as
// the runtime does (reset, viewport, panel units, cleared colour and stencil) and can cover
// a region with white through plain GL, so that only the library's clipping state decides
// what reaches the pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "gl/gl_table.h"
#include "harrow/testing/gl_fixture.h"
#include "vgl/vgl.h"

namespace harrow::testing {

// Bounding box of the lit pixels of a region; empty when nothing is lit.
struct LitBox {
  int x_min;
  int y_min;
  int x_max;
  int y_max;
  bool empty() const { return x_max < x_min; }
  bool operator==(const LitBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LitBox& b) {
  return out << "lit x " << b.x_min << ".." << b.x_max << " y " << b.y_min << ".." << b.y_max;
}

inline LitBox lit_box(const PixelRegion& region, bool (*lit)(Rgba)) {
  LitBox box{region.x + region.width, region.y + region.height, region.x - 1, region.y - 1};
  for (int y = region.y; y < region.y + region.height; ++y) {
    for (int x = region.x; x < region.x + region.width; ++x) {
      if (lit(region.at(x, y))) {
        box = {std::min(box.x_min, x), std::min(box.y_min, y), std::max(box.x_max, x),
               std::max(box.y_max, y)};
      }
    }
  }
  return box;
}

// A grey level over the rectangle, in the current coordinates, through plain GL.
inline void fill_grey(float x1, float y1, float x2, float y2, float grey) {
  vgl_gl_system.Color4f(grey, grey, grey, 1.0f);
  vgl_gl_system.Begin(GL_QUADS);
  vgl_gl_system.Vertex2f(x1, y1);
  vgl_gl_system.Vertex2f(x2, y1);
  vgl_gl_system.Vertex2f(x2, y2);
  vgl_gl_system.Vertex2f(x1, y2);
  vgl_gl_system.End();
}

class PanelFrameTest : public VglTest {
 protected:
  static constexpr int kWidth = static_cast<int>(kPanelSize.width);
  static constexpr int kHeight = static_cast<int>(kPanelSize.height);

  void SetUp() override {
    VglTest::SetUp();
    if (!HasFatalFailure()) {
      start_frame();
    }
  }

  void start_frame() { start_panel_frame(); }

  // White over the rectangle, in the current coordinates, through plain GL.
  static void fill(float x1, float y1, float x2, float y2) { fill_grey(x1, y1, x2, y2, 1.0f); }

  void fill_screen() {
    vgl_gl_system.PushMatrix();
    vgl_gl_system.LoadIdentity();
    fill(-1.0f, -1.0f, 1.0f, 1.0f);
    vgl_gl_system.PopMatrix();
  }

  static bool lit(Rgba c) { return lit_above(c, 127); }
  bool lit_at(int x, int y) const { return lit(read_pixel(x, y)); }
  std::size_t lit_count() const { return read_region(0, 0, kWidth, kHeight).count_if(lit); }
  LitBox lit_frame_box() const { return lit_box(read_region(0, 0, kWidth, kHeight), lit); }
};

}  // namespace harrow::testing

#endif
