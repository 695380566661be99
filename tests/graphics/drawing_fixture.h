#ifndef HARROW_TESTS_GRAPHICS_DRAWING_FIXTURE_H
#define HARROW_TESTS_GRAPHICS_DRAWING_FIXTURE_H

// A vgl context with a small colour table, drawing on a cleared panel, and helpers to submit
// primitives and to look at what reached GL or the pixels.

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "gl/gl_table.h"
#include "harrow/testing/gl_fixture.h"
#include "harrow/testing/gl_recorder.h"
#include "vgl/vgl.h"

namespace harrow::testing {

struct Point {
  float x;
  float y;
};

class DrawingTest : public VglTest {
 protected:
  enum ColorIndex : std::int32_t { kRed, kGreen, kBlue, kWhite, kTranslucentOrange };
  static constexpr std::array<vgl_color, 5> kColors = {{
      {1.0f, 0.0f, 0.0f, 1.0f},
      {0.0f, 1.0f, 0.0f, 1.0f},
      {0.0f, 0.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f, 1.0f},
      {1.0f, 0.5f, 0.0f, 0.2f},
  }};

  void SetUp() override {
    VglTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    vglColorPointerf(kColors.data(), kColors.size());
    vglReset();
    clear_to(0.0f, 0.0f, 0.0f);
  }

  static void primitive(std::int32_t mode, std::initializer_list<Point> points) {
    vglBegin(mode);
    for (Point p : points) {
      vglVertex2f(p.x, p.y);
    }
    vglEnd();
  }

  // glDrawArrays calls of one GL mode, in order.
  static std::vector<GlCall> draws(const GlRecorder& recorder, GLenum gl_mode) {
    std::vector<GlCall> result;
    for (const GlCall& call : recorder.calls_named("glDrawArrays")) {
      if (call.number(0) == gl_mode) {
        result.push_back(call);
      }
    }
    return result;
  }

  static bool lit(Rgba c) { return lit_above(c, 40); }
  static bool dark(Rgba c) { return !lit(c); }
  static int brightness(Rgba c) { return c.r + c.g + c.b; }
};

}  // namespace harrow::testing

#endif
