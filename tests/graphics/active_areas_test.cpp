// Pointer hit tests against areas under the current transformation.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "panel_frame.h"

namespace harrow::testing {
namespace {

using ActiveAreaTest = PanelFrameTest;

struct PointerCase {
  float px;
  float py;
  bool inside;
};

TEST_F(ActiveAreaTest, SquareCountsItsLeftEdgeButNotItsRightEdge) {
  // Square x 96..192, y 100..200: units of one pixel, and these coordinates land exactly on
  // their pixels (most do not, by a few 1e-6, since 768 has a factor 3).
  const std::array<PointerCase, 8> cases = {{
      {96.0f, 150.0f, true},    // left edge
      {192.0f, 150.0f, false},  // right edge
      {191.9f, 150.0f, true},
      {95.9f, 150.0f, false},
      {150.0f, 100.0f, false},  // level with the bottom vertices: never counted
      {150.0f, 199.9f, true},
      {150.0f, 200.1f, false},
      {250.0f, 150.0f, false},
  }};
  for (const PointerCase& c : cases) {
    EXPECT_EQ(vglRectangleActiveAreaGetStatus(c.px, c.py, 96.0f, 100.0f, 192.0f, 200.0f), c.inside ? 1 : 0)
        << c.px << ", " << c.py;
  }
}

TEST_F(ActiveAreaTest, ShapesAreTestedAsDrawn) {
  // A triangle and a square turned by 45 degrees about its centre (300, 200).
  const std::array<float, 6> triangle = {100.0f, 100.0f, 200.0f, 100.0f, 100.0f, 200.0f};
  EXPECT_EQ(vglShapeActiveAreaGetStatus(120.0f, 120.0f, 3, triangle.data()), 1);
  EXPECT_EQ(vglShapeActiveAreaGetStatus(180.0f, 180.0f, 3, triangle.data()), 0);
  EXPECT_EQ(vglShapeActiveAreaGetStatus(120.0f, 120.0f, 0, triangle.data()), 0);
  EXPECT_EQ(vglShapeActiveAreaGetStatus(120.0f, 120.0f, 3, nullptr), 0);

  vglTranslatef(300.0f, 200.0f);
  vglRotatef(45.0f);
  const float h = 50.0f;  // half side: the corners lie at 70.7 pixels on the axes
  EXPECT_EQ(vglRectangleActiveAreaGetStatus(300.0f + 60.0f, 205.0f, -h, -h, h, h), 1);
  EXPECT_EQ(vglRectangleActiveAreaGetStatus(300.0f + 45.0f, 200.0f + 45.0f, -h, -h, h, h), 0)
      << "inside the unturned square, outside the turned one";
}

TEST_F(ActiveAreaTest, DegenerateRectangleIsNeverHit) {
  EXPECT_EQ(vglRectangleActiveAreaGetStatus(100.0f, 150.0f, 100.0f, 100.0f, 100.0f, 200.0f), 0);
  EXPECT_EQ(vglRectangleActiveAreaGetWidthRate(100.0f, 150.0f, 100.0f, 100.0f, 100.0f, 200.0f), 0.0f);
  EXPECT_EQ(vglRectangleActiveAreaGetHeightRate(100.0f, 150.0f, 100.0f, 100.0f, 100.0f, 200.0f), 0.0f);
  EXPECT_EQ(vglRectangleActiveAreaGetHeightRate(100.0f, 150.0f, 100.0f, 100.0f, 200.0f, 100.0f), 0.0f);
}

TEST_F(ActiveAreaTest, RectangleRatesAreUnclamped) {
  struct RateCase {
    float pointer;
    float rate;
  };
  // Rectangle x 100..300, y 50..250, corners given in reverse order.
  for (const RateCase& c :
       std::array<RateCase, 4>{{{150.0f, 0.25f}, {300.0f, 1.0f}, {50.0f, -0.25f}, {400.0f, 1.5f}}}) {
    EXPECT_FLOAT_EQ(vglRectangleActiveAreaGetWidthRate(c.pointer, -1000.0f, 300.0f, 250.0f, 100.0f, 50.0f),
                    c.rate);
    EXPECT_FLOAT_EQ(
        vglRectangleActiveAreaGetHeightRate(-1000.0f, c.pointer - 50.0f, 300.0f, 250.0f, 100.0f, 50.0f),
        c.rate);
  }
}

TEST_F(ActiveAreaTest, CircleStatusAndRate) {
  // Circle about (300, 200) of radius 40.
  struct CircleCase {
    float px;
    float py;
    bool inside;
    float rate;
  };
  const std::array<CircleCase, 5> cases = {{
      {300.0f, 200.0f, true, 0.0f},
      {320.0f, 200.0f, true, 0.5f},
      {300.0f, 170.0f, true, 0.75f},
      {324.0f, 232.0f, false, 1.0f},  // exactly on the circle: outside
      {300.0f, 100.0f, false, 2.5f},
  }};
  for (const CircleCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.px << ", " << c.py);
    EXPECT_EQ(vglCircleActiveAreaGetStatus(c.px, c.py, 300.0f, 200.0f, 40.0f), c.inside ? 1 : 0);
    EXPECT_NEAR(vglCircleActiveAreaGetRate(c.px, c.py, 300.0f, 200.0f, 40.0f), c.rate, 1e-3);
  }
  EXPECT_EQ(vglCircleActiveAreaGetStatus(300.0f, 200.0f, 300.0f, 200.0f, 0.0f), 0);
  EXPECT_EQ(vglCircleActiveAreaGetRate(320.0f, 200.0f, 300.0f, 200.0f, -5.0f), 0.0f);
}

TEST_F(ActiveAreaTest, CircleRadiusKeepsItsSizeUnderScaling) {
  // Under a uniform scale of 2 the circle of radius 40 covers 80 pixels.
  vglTranslatef(300.0f, 200.0f);
  vglScalef(2.0f, 2.0f);
  EXPECT_EQ(vglCircleActiveAreaGetStatus(370.0f, 200.0f, 0.0f, 0.0f, 40.0f), 1);
  EXPECT_EQ(vglCircleActiveAreaGetStatus(390.0f, 200.0f, 0.0f, 0.0f, 40.0f), 0);
  EXPECT_NEAR(vglCircleActiveAreaGetRate(340.0f, 200.0f, 0.0f, 0.0f, 40.0f), 0.5f, 1e-3);
}

TEST_F(ActiveAreaTest, AngleAroundTheCentre) {
  struct AngleCase {
    float px;
    float py;
    float angle;
  };
  // Centre (300, 200).
  const std::array<AngleCase, 7> cases = {{
      {300.0f, 260.0f, 90.0f},
      {300.0f, 140.0f, 270.0f},
      {240.0f, 200.0f, 180.0f},
      {360.0f, 200.0f, 0.0f},
      {240.0f, 200.4f, 180.0f},  // within half a pixel of the row
      {350.0f, 250.0f, 45.0f},
      {250.0f, 150.0f, 225.0f},
  }};
  for (const AngleCase& c : cases) {
    EXPECT_NEAR(vglCircleActiveAreaGetAngle(c.px, c.py, 300.0f, 200.0f), c.angle, 0.05)
        << c.px << ", " << c.py;
  }
}

TEST_F(ActiveAreaTest, StatusesRequireTheScissorRatesDoNot) {
  vglBeginScissor(200.0f, 400.0f);  // x 0..200
  EXPECT_EQ(vglRectangleActiveAreaGetStatus(250.0f, 150.0f, 100.0f, 100.0f, 300.0f, 200.0f), 0);
  EXPECT_EQ(vglRectangleActiveAreaGetStatus(150.0f, 150.0f, 100.0f, 100.0f, 300.0f, 200.0f), 1);
  EXPECT_EQ(vglCircleActiveAreaGetStatus(210.0f, 150.0f, 200.0f, 150.0f, 40.0f), 0);
  EXPECT_EQ(vglCircleActiveAreaGetStatus(190.0f, 150.0f, 200.0f, 150.0f, 40.0f), 1);
  EXPECT_FLOAT_EQ(vglRectangleActiveAreaGetWidthRate(250.0f, 150.0f, 100.0f, 100.0f, 300.0f, 200.0f), 0.75f);
  EXPECT_NEAR(vglCircleActiveAreaGetRate(220.0f, 150.0f, 200.0f, 150.0f, 40.0f), 0.5f, 1e-3);
  vglEndScissor();
  EXPECT_EQ(vglRectangleActiveAreaGetStatus(250.0f, 150.0f, 100.0f, 100.0f, 300.0f, 200.0f), 1);
}

TEST_F(ActiveAreaTest, PointerIsScaledToAHalfSizeViewport) {
  // The same panel units on a viewport of half the screen: one unit is half a pixel.
  vglViewport(0, 0, kWidth / 2, kHeight / 2);
  vglOrtho(0.0f, static_cast<float>(kWidth), 0.0f, static_cast<float>(kHeight));
  // Rectangle (150,50)-(250,150) in units covers viewport pixels (75,25)-(125,75).
  EXPECT_EQ(vglRectangleActiveAreaGetStatus(200.0f, 100.0f, 150.0f, 50.0f, 250.0f, 150.0f), 1)
      << "screen (200, 100) is viewport pixel (100, 50)";
  EXPECT_EQ(vglRectangleActiveAreaGetStatus(100.0f, 100.0f, 150.0f, 50.0f, 250.0f, 150.0f), 0);
  EXPECT_NEAR(vglRectangleActiveAreaGetWidthRate(225.0f, 0.0f, 150.0f, 50.0f, 250.0f, 150.0f), 0.75f, 0.01f);
  // Screen (300, 200) is 75 pixels right of and 25 above the centre's pixel (75, 75).
  EXPECT_NEAR(vglCircleActiveAreaGetAngle(300.0f, 200.0f, 150.0f, 150.0f), 18.435f, 0.05);
}

TEST(ActiveAreaHelpers, MinAndMaxValue) {
  EXPECT_EQ(vex_min_value(1.0f, 2.0f), 1.0f);
  EXPECT_EQ(vex_min_value(2.0f, -1.0f), -1.0f);
  EXPECT_EQ(vex_max_value(1.0f, 2.0f), 2.0f);
  EXPECT_EQ(vex_max_value(2.0f, -1.0f), 2.0f);
  // Equal values give the first argument: +0 and -0 tell them apart.
  EXPECT_FALSE(std::signbit(vex_min_value(0.0f, -0.0f)));
  EXPECT_TRUE(std::signbit(vex_max_value(-0.0f, 0.0f)));
}

}  // namespace
}  // namespace harrow::testing
