// The display plug-in's build of the panel: its newer operators, the slider thumb of the knob's
// grip, the toggle's on-colour and the textured half-planes of the scale.

#include <cstdlib>
#include <vector>

#include "harrow/panel/numbered_calls.h"
#include "panel_fixture.h"
#include "state/statemachine.h"

namespace harrow::testing {
namespace {

static_assert(harrow::kPluginBuild);

TEST(PluginOperators, ToggleClicksOnEveryFramePressedWithoutAnEdge) {
  ToggleButton_memory memory;
  ToggleButton_init(&memory);
  std::uint8_t state = 9;
  // Behaviour 1 (click on press): a press held over two frames clicks in both.
  wrapper_ToggleButton(1, 1, 0, 0, 0, 0, 0, nullptr, &state, &memory);
  EXPECT_EQ(state, 0);
  wrapper_ToggleButton(1, 1, 1, 0, 1, 0, 0, nullptr, &state, &memory);
  EXPECT_EQ(state, 1);
  wrapper_ToggleButton(1, 1, 1, 0, 1, 0, 0, nullptr, &state, &memory);
  EXPECT_EQ(state, 0);
}

TEST(PluginOperators, KnobGrabsWhenHoveredAfterAFrameWithTheButtonDown) {
  InfiniteKnob_memory memory;
  InfiniteKnob_init(&memory);
  std::uint32_t grab = 0;
  float value = -1;
  // The first cycle still loads the defaults: no grab.
  wrapper_InfiniteKnob(1, 1, 0, 1, 90, 40, nullptr, &grab, nullptr, &value, &memory);
  EXPECT_EQ(grab, 1u);
  wrapper_InfiniteKnob(1, 1, 0, 1, 90, 40, nullptr, &grab, nullptr, &value, &memory);
  EXPECT_EQ(grab, 2u);
  wrapper_InfiniteKnob(1, 0, 0, 0, 0, 40, nullptr, &grab, nullptr, &value, &memory);
  EXPECT_EQ(grab, 2u);
  EXPECT_NEAR(value, 10.0f, 1e-4f);
  wrapper_InfiniteKnob(1, 0, 1, 0, 0, 40, nullptr, &grab, nullptr, &value, &memory);
  EXPECT_EQ(grab, 1u);
}

class PluginPanelTest : public PanelTest {};

// Each outline code draws a body inside its bounds and leaves the corners of a capsule,
// hexagon and pentagon to the background.
TEST_F(PluginPanelTest, SliderThumbOutlinesCoverTheirShape) {
  struct Case {
    std::int32_t shape;
    float w;
    float h;
    bool corner_covered;
  };
  const Case cases[] = {{1, 80, 30, true},  {2, 80, 30, false}, {3, 80, 30, false}, {3, 30, 80, false},
                        {4, 80, 30, false}, {4, 30, 80, false}, {5, 80, 30, true},  {5, 30, 80, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shape " << c.shape << " " << c.w << " x " << c.h);
    begin_frame();
    f073(300, 150);
    SliderThumb_1 thumb;
    HARROW_PANEL(SliderThumb_1_init)(&thumb);
    thumb.width = c.w;
    thumb.height = c.h;
    thumb.shape = c.shape;
    thumb.colorIndex = 11;
    HARROW_PANEL(SliderThumb_1_draw)(&thumb, 0);
    f074();
    const Rgba centre = read_pixel(300 + static_cast<int>(c.w / 2), 150 + static_cast<int>(c.h / 2));
    EXPECT_GT(centre.r, 100) << "body at the centre: " << centre;
    EXPECT_LT(centre.g, 60) << "body at the centre: " << centre;
    // The lower-left corner pixel: inside a rectangle and a pentagon, outside rounded outlines.
    const Rgba corner = read_pixel(300, 150);
    EXPECT_EQ(!near(corner, table_colour(127), 20), c.corner_covered) << "corner " << corner;
    if (std::getenv("HARROW_PANEL_SAVE_FRAMES") != nullptr) {
      save_frame("_shape" + std::to_string(c.shape) + "_" + std::to_string(static_cast<int>(c.w)));
    }
    if (HasFailure()) {
      ADD_FAILURE() << "frame written to " << save_frame("_shape" + std::to_string(c.shape));
      return;
    }
  }
}

// The capsule's shading is laid over its straight part: two points per axis, no more.
TEST_F(PluginPanelTest, CapsuleShadingSpansItsStraightPart) {
  struct Case {
    float w, h;
    float min_x, min_y, extent_x, extent_y;
  };
  for (const Case c : {Case{80, 30, 15, 0, 50, 30}, Case{30, 80, 0, 15, 30, 50}}) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    begin_frame();
    SliderThumb_1 thumb;
    HARROW_PANEL(SliderThumb_1_init)(&thumb);
    thumb.width = c.w;
    thumb.height = c.h;
    thumb.shape = 3;
    HARROW_PANEL(SliderThumb_1_draw)(&thumb, 0);
    const vgl_texture_mapping& m = statemachine_->textures.mapping;
    EXPECT_EQ(m.shape_min_x, c.min_x);
    EXPECT_EQ(m.shape_min_y, c.min_y);
    EXPECT_EQ(m.shape_extent_x, c.extent_x);
    EXPECT_EQ(m.shape_extent_y, c.extent_y);
  }
}

TEST_F(PluginPanelTest, ToggleBodyTakesTheOnColourWhileOn) {
  ToggleButton_1 button;
  HARROW_PANEL(ToggleButton_1_init)(&button);
  button.shape = 1;
  button.colorIndex = 11;
  button.onColorIndex = 41;
  button.forceInitialState = 1;
  for (std::uint8_t on : {0, 1}) {
    begin_frame();
    f073(300, 150);
    button.initialState = on;
    HARROW_PANEL(ToggleButton_1_draw)(&button, 0);
    f074();
    EXPECT_EQ(button.state, on);
    const Rgba body = read_pixel(300 + 20, 150 + 20);
    if (on) {
      EXPECT_GT(body.g, body.r) << "green on-colour " << body;
    } else {
      EXPECT_GT(body.r, body.g) << "red off-colour " << body;
    }
  }
}

TEST_F(PluginPanelTest, ScaleHalvesAreShadedBlueAboveAndGreenBelow) {
  PanelContext context;
  panel_frame(*context.panel);
  if (std::getenv("HARROW_PANEL_SAVE_FRAMES") != nullptr)
    save_frame();
  for (int y : {230, 300, 360}) {
    const Rgba p = read_pixel(280, y);
    EXPECT_GT(p.b, 200) << "upper half at y " << y << ": " << p;
    EXPECT_GT(p.b, p.r + 60) << "upper half at y " << y << ": " << p;
  }
  for (int y : {60, 120, 180}) {
    const Rgba p = read_pixel(260, y);
    EXPECT_GT(p.g, p.r + 20) << "lower half at y " << y << ": " << p;
    EXPECT_GT(p.g, p.b + 20) << "lower half at y " << y << ": " << p;
  }
  if (HasFailure())
    ADD_FAILURE() << "frame written to " << save_frame();
}

}  // namespace
}  // namespace harrow::testing
