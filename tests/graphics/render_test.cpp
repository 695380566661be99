// The transformation drives real drawing: geometry given in panel units lands on the pixels
// a person expects.

#include <gtest/gtest.h>

#include "gl/gl_table.h"
#include "harrow/testing/gl_fixture.h"
#include "vgl/vgl.h"

namespace harrow::testing {
namespace {

class RenderTest : public VglTest {
 protected:
  // A white square of side 20 points with its lower-left corner at the current origin.
  static void draw_unit_square() {
    vgl_gl_system.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    vgl_gl_system.Begin(GL_QUADS);
    vgl_gl_system.Vertex2f(0.0f, 0.0f);
    vgl_gl_system.Vertex2f(20.0f, 0.0f);
    vgl_gl_system.Vertex2f(20.0f, 20.0f);
    vgl_gl_system.Vertex2f(0.0f, 20.0f);
    vgl_gl_system.End();
  }
  static bool white(Rgba c) { return c.r == 255 && c.g == 255 && c.b == 255; }
  static bool black(Rgba c) { return c.r == 0 && c.g == 0 && c.b == 0; }
};

TEST_F(RenderTest, TranslatedAndRotatedSquareCoversTheExpectedPixels) {
  vglReset();
  vglViewport(0, 0, 768, 400);
  vglOrtho(0.0f, 768.0f, 0.0f, 400.0f);
  clear_to(0.0f, 0.0f, 0.0f);

  vglTranslatef(100.0f, 50.0f);
  draw_unit_square();  // covers x 100..120, y 50..70
  vglPushMatrix();
  vglTranslatef(300.0f, 100.0f);
  vglRotatef(90.0f);
  draw_unit_square();  // rotated about (400, 150): covers x 380..400, y 150..170
  vglPopMatrix();
  vglPushMatrixAndTranslate(0.0f, 250.0f);
  draw_unit_square();  // covers x 100..120, y 300..320
  vglPopMatrixAndTranslate();

  EXPECT_TRUE(white(read_pixel(110, 60)));
  EXPECT_TRUE(black(read_pixel(125, 60)));
  EXPECT_TRUE(black(read_pixel(110, 75)));
  EXPECT_TRUE(white(read_pixel(390, 160)));
  EXPECT_TRUE(black(read_pixel(410, 160)));
  EXPECT_TRUE(white(read_pixel(110, 310)));
  EXPECT_EQ(read_region(0, 0, 768, 400).count_if(white), 3u * 20u * 20u);
  EXPECT_EQ(errors().count, 0u);
}

}  // namespace
}  // namespace harrow::testing
