// The whole layer drawn on the headless context, frame by frame as the runtime drives it: what a
// person sees, checked at probe points chosen on a reviewed render.

#include <cmath>
#include <cstdlib>
#include <limits>

#include "panel_fixture.h"

namespace harrow::testing {
namespace {

// Panel positions (GL pixels, origin bottom left).
constexpr int kLeftLedX = 244, kLeftLedY = 200;
constexpr int kRightLedX = 524, kRightLedY = 199;
constexpr int kToggleX = 383, kToggleY = 53;
constexpr int kKnobX = 384, kKnobY = 200;

class PanelRenderTest : public PanelTest {
 protected:
  void draw(control_panel& panel) {
    panel_frame(panel);
    if (std::getenv("HARROW_PANEL_SAVE_FRAMES") != nullptr)
      save_frame("_" + std::to_string(++saved_));
  }

  // The pixels within `radius` of a centre, for comparing a widget between two frames.
  std::vector<Rgba> disc(int cx, int cy, int radius) const {
    const PixelRegion region = read_region(cx - radius, cy - radius, 2 * radius + 1, 2 * radius + 1);
    std::vector<Rgba> pixels;
    for (int y = -radius; y <= radius; ++y) {
      for (int x = -radius; x <= radius; ++x) {
        if (x * x + y * y <= radius * radius)
          pixels.push_back(region.at(cx + x, cy + y));
      }
    }
    return pixels;
  }

  int saved_ = 0;
};

TEST_F(PanelRenderTest, LevelScaleShowsBlueAboveGreenInsideItsWindowOnTheBackground) {
  PanelContext context;
  draw(*context.panel);
  expect_probes({
      {"background left of the window", 20, 20, table_colour(127)},
      {"background right of the window", 740, 300, table_colour(127)},
      {"upper half, left", 280, 340, table_colour(61)},
      {"upper half, right", 490, 340, table_colour(61)},
      {"lower half, left", 260, 70, table_colour(42)},
      {"lower half, right", 500, 150, table_colour(42)},
      {"unlit left LED", kLeftLedX, kLeftLedY, table_colour(5)},
      {"unlit right LED", kRightLedX, kRightLedY, table_colour(5)},
  });
}

TEST_F(PanelRenderTest, ScaleAngle90TurnsTheHalvesButNotTheWidgets) {
  PanelContext level;
  draw(*level.panel);
  const std::vector<Rgba> left_led = disc(kLeftLedX, kLeftLedY, 17);
  const std::vector<Rgba> right_led = disc(kRightLedX, kRightLedY, 17);
  const std::vector<Rgba> toggle = disc(kToggleX, kToggleY, 26);
  const std::vector<Rgba> knob = disc(kKnobX, kKnobY, 50);

  PanelContext turned;
  turned.panel->scaleAngle = 90.0f;
  draw(*turned.panel);
  // Turned clockwise by a quarter: the blue half is now on the right, the green one on the left.
  expect_probes({
      {"left of the centre, high", 280, 340, table_colour(42)},
      {"left of the centre, low", 260, 70, table_colour(42)},
      {"right of the centre, high", 490, 340, table_colour(61)},
      {"right of the centre, low", 500, 80, table_colour(61)},
      {"background", 20, 20, table_colour(127)},
  });
  EXPECT_EQ(disc(kLeftLedX, kLeftLedY, 17), left_led);
  EXPECT_EQ(disc(kRightLedX, kRightLedY, 17), right_led);
  EXPECT_EQ(disc(kToggleX, kToggleY, 26), toggle);
  EXPECT_EQ(disc(kKnobX, kKnobY, 50), knob);
  if (HasFailure())
    ADD_FAILURE() << "frame written to " << save_frame();
}

TEST_F(PanelRenderTest, TwoFramesWithTheSameInputsAreIdentical) {
  PanelContext context;
  context.panel->leftWarning = 1;
  context.panel->scaleAngle = 33.0f;
  draw(*context.panel);
  const std::vector<std::uint8_t> first = frame_bytes();
  draw(*context.panel);
  const bool same = frame_bytes() == first;
  EXPECT_TRUE(same) << "second frame written to " << save_frame();
}

TEST_F(PanelRenderTest, LitWarningIsOrangeInModes0And1AndRedFrom2) {
  struct Case {
    std::int32_t mode;
    std::uint32_t colour;
  };
  for (const Case c : {Case{0, 21}, Case{1, 21}, Case{2, 11}, Case{7, 11}}) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
    PanelContext context;
    context.panel->mode = c.mode;
    context.panel->leftWarning = 1;
    draw(*context.panel);
    expect_probes({{"lit left LED", kLeftLedX, kLeftLedY, table_colour(c.colour)},
                   {"unlit right LED", kRightLedX, kRightLedY, table_colour(5)}});
  }
}

// A simulator may write any float: one that is not a number or infinite leaves the scale level,
// and a large angle turns it as the same angle within one turn.
TEST_F(PanelRenderTest, ScaleAngleOutsideOneTurnOrNotFiniteDrawsASensibleScale) {
  struct Case {
    float written;
    float same_as;
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case c : {Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}, Case{inf, 0.0f}, Case{-inf, 0.0f},
                       Case{3690.0f, 90.0f}, Case{-7170.0f, 30.0f}}) {
    SCOPED_TRACE(::testing::Message() << "scaleAngle " << c.written);
    PanelContext reference;
    reference.panel->scaleAngle = c.same_as;
    draw(*reference.panel);
    const std::vector<std::uint8_t> expected = frame_bytes();
    PanelContext written;
    written.panel->scaleAngle = c.written;
    draw(*written.panel);
    const bool same = frame_bytes() == expected;
    EXPECT_TRUE(same) << "frame written to " << save_frame();
  }
}

}  // namespace
}  // namespace harrow::testing
