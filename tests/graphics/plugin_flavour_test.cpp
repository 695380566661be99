// What the display plug-in's build of the library does differently: exact inverse
// conversions, screen conversions, and the per-frame reset.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gl/gl_table.h"
#include "harrow/flavour.h"
#include "harrow/testing/gl_fixture.h"
#include "vgl/vgl.h"

static_assert(harrow::kPluginBuild, "this test program checks the display plug-in's build");

namespace harrow::testing {
namespace {

using PluginFlavourTest = VglTest;

struct Point {
  float x;
  float y;
};

constexpr std::array<Point, 4> kPoints = {
    {{0.0f, 0.0f}, {10.0f, 20.0f}, {-150.0f, 300.0f}, {700.0f, -40.0f}}};

struct ViewCase {
  const char* name;
  std::array<std::int32_t, 4> viewport;
  float rotation;
  Point scale;
};

TEST_F(PluginFlavourTest, PixelToPointInvertsPointToPixel) {
  const std::vector<ViewCase> cases = {
      {"full screen, unrotated", {0, 0, 768, 400}, 0.0f, {1.0f, 1.0f}},
      {"full screen, rotated and scaled", {0, 0, 768, 400}, 30.0f, {2.0f, 0.5f}},
      // The viewport's origin and its unequal half sizes must be undone in pixels, before the
      // inverse matrix, not in points after it.
      {"offset viewport, rotated", {100, 40, 600, 300}, 125.0f, {1.5f, -1.0f}},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    vglReset();
    vglViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
    vglOrtho(0.0f, 768.0f, 0.0f, 400.0f);
    vglTranslatef(200.0f, 100.0f);
    vglRotatef(c.rotation);
    vglScalef(c.scale.x, c.scale.y);
    for (Point p : kPoints) {
      float px = 0.0f;
      float py = 0.0f;
      vglConvertPointToPixel(p.x, p.y, &px, &py);
      Point back{};
      vglConvertPixelToPoint(px, py, &back.x, &back.y);
      EXPECT_NEAR(back.x, p.x, 2e-3f) << p.x << ", " << p.y;
      EXPECT_NEAR(back.y, p.y, 2e-3f) << p.x << ", " << p.y;
    }
  }
  EXPECT_EQ(errors().count, 0u);
}

// Screen units are those of the size given to vglInit; the viewport is the drawable's real
// size, here half of it, as in a window shrunk to half the panel's size.
TEST_F(PluginFlavourTest, ScreenConversionsAreInversesAcrossAResizedViewport) {
  vglViewport(0, 0, 384, 200);
  vglOrtho(0.0f, 768.0f, 0.0f, 400.0f);
  vglRotatef(20.0f);
  for (Point p : kPoints) {
    float px = 0.0f;
    float py = 0.0f;
    vglConvertPointToPixel(p.x, p.y, &px, &py);
    Point screen{};
    vglConvertPointToScreen(p.x, p.y, &screen.x, &screen.y);
    EXPECT_FLOAT_EQ(screen.x, px * 2.0f);
    EXPECT_FLOAT_EQ(screen.y, py * 2.0f);
    Point back{};
    vglConvertScreenToPoint(screen.x, screen.y, &back.x, &back.y);
    EXPECT_NEAR(back.x, p.x, 2e-3f);
    EXPECT_NEAR(back.y, p.y, 2e-3f);
  }
}

TEST_F(PluginFlavourTest, ResetRestoresAnIdentityProjection) {
  // The simulator hosting the plug-in may leave its own projection behind.
  vgl_gl_system.MatrixMode(GL_PROJECTION);
  vgl_gl_system.Scalef(3.0f, 3.0f, 3.0f);
  vgl_gl_system.MatrixMode(GL_TEXTURE);
  vglReset();
  std::array<GLfloat, 16> projection{};
  vgl_gl_system.GetFloatv(GL_PROJECTION_MATRIX, projection.data());
  EXPECT_EQ(projection, (std::array<GLfloat, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  GLint mode = 0;
  vgl_gl_system.GetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(PluginFlavourTest, ResetSelectsTheLastWidthAndStippleOfAnyTable) {
  std::array<vgl_line_width, 10> widths{};
  std::array<vgl_line_stipple, 9> stipples{};
  for (std::uint32_t count : {1u, 3u, 9u}) {
    SCOPED_TRACE(count);
    vglLineWidthPointerf(widths.data(), count);
    vglLineStipplePointer(stipples.data(), count);
    vglReset();
    EXPECT_EQ(state().appearance.line_width_index, static_cast<std::int32_t>(count) - 1);
    EXPECT_EQ(state().appearance.stipple, &stipples[count - 1]);
  }
  EXPECT_EQ(errors().count, 0u);
}

}  // namespace
}  // namespace harrow::testing
