// Widgets drawn one at a time on the headless context, as tables over their parameters.

#include "harrow/panel/numbered_calls.h"
#include "panel_fixture.h"
#include "state/statemachine.h"

namespace harrow::testing {
namespace {

constexpr float kX = 200.0f;
constexpr float kY = 150.0f;

// Every test body runs inside one frame: SetUp calls begin_frame and then f073 at (kX, kY), and
// TearDown calls f074 before the base teardown.
class WidgetTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // If the base setup failed fatally, no frame is begun, so nothing is drawn on a context that
    // may not exist.
    if (HasFatalFailure())
      return;
    begin_frame();
    f073(kX, kY);
  }
  void TearDown() override {
    f074();
    PanelTest::TearDown();
  }
};

// Gives a 120 x 80 background on top of the init defaults, so the centre probe falls at (60, 40)
// inside it.
Background3D_1 background(std::uint32_t shape, std::int32_t colour, std::uint8_t enabled,
                          std::uint8_t overlay) {
  Background3D_1 b;
  HARROW_PANEL(3DBackground_1_init)(&b);
  b.width = 120;
  b.height = 80;
  b.shape = shape;
  b.colorIndex = colour;
  b.enabled = enabled;
  b.overlay = overlay;
  return b;
}

// Without a body (negative colour) the inside keeps the background unless the cover darkens it.
TEST_F(WidgetTest, BackgroundBodyIsDrawnOnlyForAColourIndexOfZeroOrMore) {
  struct Case {
    std::uint32_t shape;
    std::int32_t colour;
    std::uint8_t enabled;
    std::uint8_t overlay;
    bool background_shows;
  };
  // A colour of zero already counts as a body, so case {2, 0, 1, 0} hides the background. A
  // disabled widget or an overlay of 1 also hides it even with colour -1.
  for (const Case c : {Case{1, -1, 1, 0, true}, Case{2, -1, 1, 0, true}, Case{3, -1, 1, 0, true},
                       Case{1, 6, 1, 0, false}, Case{2, 6, 1, 0, false}, Case{3, 6, 1, 0, false},
                       Case{3, -1, 0, 0, false}, Case{1, -1, 1, 1, false}, Case{2, 0, 1, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << "shape " << c.shape << " colour " << c.colour << " enabled "
                                      << int{c.enabled} << " overlay " << int{c.overlay});
    // Each case gets a fresh frame and f073/f074 pair, so an earlier case's pixels cannot leak
    // into the probe.
    begin_frame();
    f073(kX, kY);
    Background3D_1 b = background(c.shape, c.colour, c.enabled, c.overlay);
    HARROW_PANEL(3DBackground_1_draw)(&b, 0);
    f074();
    // Probes the widget's centre: 200 + 60 = 260, 150 + 40 = 190.
    const Rgba centre = read_pixel(static_cast<int>(kX) + 60, static_cast<int>(kY) + 40);
    EXPECT_EQ(near(centre, table_colour(127), 2), c.background_shows) << centre;
  }
  if (HasFailure())
    ADD_FAILURE() << "frame written to " << save_frame();
  // The loop ended on f074, so f073 is called again to keep the SetUp pairing for TearDown's f074.
  f073(kX, kY);
}

// The shading texture of the rounded rectangle is laid over exactly the outline's bounds.
TEST_F(WidgetTest, RoundedBackgroundShadingSpansItsOutline) {
  struct Case {
    float w;
    float h;
  };
  // The cases are a wide, a square and a tall box. The extents must follow each size exactly, not
  // a fixed aspect.
  for (const Case c : {Case{120, 80}, Case{60, 60}, Case{30, 200}}) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    // Shape 2 with colour 6 draws a body; the mapping is read straight after that draw.
    Background3D_1 b = background(2, 6, 1, 0);
    b.width = c.w;
    b.height = c.h;
    HARROW_PANEL(3DBackground_1_draw)(&b, 0);
    const vgl_texture_mapping& t = statemachine_->textures.mapping;
    EXPECT_EQ(t.shape_min_x, 0.0f);
    EXPECT_EQ(t.shape_min_y, 0.0f);
    EXPECT_EQ(t.shape_extent_x, c.w);
    EXPECT_EQ(t.shape_extent_y, c.h);
  }
}

// Passes 1 to 7 only capture the active masks.
TEST_F(WidgetTest, WidgetsDrawNothingInPasses1To7) {
  const std::vector<std::uint8_t> before = frame_bytes();
  for (std::uint32_t pass = 1; pass <= 7; ++pass) {
    Background3D_1 b = background(3, 6, 1, 1);
    // 0xDEAD is put there so that a pass that left the field alone would fail the comparison with
    // f065().
    b.activeMasks = 0xDEAD;
    HARROW_PANEL(3DBackground_1_draw)(&b, pass);
    EXPECT_EQ(b.activeMasks, f065());
    LED_1 led;
    HARROW_PANEL(LED_1_init)(&led);
    led.lit = 1;
    HARROW_PANEL(LED_1_draw)(&led, pass);
    ToggleButton_1 button;
    HARROW_PANEL(ToggleButton_1_init)(&button);
    HARROW_PANEL(ToggleButton_1_draw)(&button, pass);
    InfiniteKnob_1 knob;
    HARROW_PANEL(InfiniteKnob_1_init)(&knob);
    HARROW_PANEL(InfiniteKnob_1_draw)(&knob, pass);
  }
  // All four widget kinds run passes 1 to 7, and the frame bytes must stay byte-for-byte
  // unchanged.
  EXPECT_EQ(frame_bytes(), before);
}

TEST_F(WidgetTest, LedShapesOutsideCircleAndSquareDrawNothingNotEvenTheLabel) {
  const std::vector<std::uint8_t> before = frame_bytes();
  // 0 and 3 lie on either side of the drawn shapes 1 and 2, and -1 is a negative value.
  for (std::int32_t shape : {0, 3, -1}) {
    LED_1 led;
    HARROW_PANEL(LED_1_init)(&led);
    led.shape = shape;
    led.lit = 1;
    HARROW_PANEL(LED_1_draw)(&led, 0);
  }
  EXPECT_EQ(frame_bytes(), before);
  // A lit square is drawn afterwards to show that drawing does change the frame. Otherwise the
  // unchanged frame above could mean nothing was drawn at all.
  LED_1 square;
  HARROW_PANEL(LED_1_init)(&square);
  square.shape = 2;
  square.lit = 1;
  HARROW_PANEL(LED_1_draw)(&square, 0);
  expect_probes({{"lit square LED", static_cast<int>(kX) + 5, static_cast<int>(kY) + 5, table_colour(45)}},
                40);
}

TEST_F(WidgetTest, ResetStartsOverOnlyWhenTheLowByteOfKeepIsZero) {
  struct Case {
    std::uint32_t keep;
    float expected_width;
  };
  // Only the low byte decides: 0x100 has low byte 0 and resets the width to 150, while 0x101 has
  // low byte 1 and keeps 60. Pressed is cleared in every case.
  for (const Case c : {Case{0x100, 150.0f}, Case{0, 150.0f}, Case{1, 60.0f}, Case{0x101, 60.0f}}) {
    ToggleButton_1 button;
    HARROW_PANEL(ToggleButton_1_init)(&button);
    button.width = 60.0f;
    button.pressed = 1;
    HARROW_PANEL(ToggleButton_1_reset)(&button, c.keep);
    EXPECT_EQ(button.width, c.expected_width) << "keep " << c.keep;
    EXPECT_EQ(button.pressed, 0) << "keep " << c.keep;
  }
}

}  // namespace
}  // namespace harrow::testing

namespace harrow::testing {
namespace {

// Every texture is created by id with its listed size; the coded images are passed with their
// word counts, so each decodes to exactly its size and nothing is refused.
TEST_F(PanelTest, TextureTableCreatesEveryListedTexture) {
  struct Case {
    std::int32_t id;
    std::uint8_t kind;
    std::uint32_t width;
    std::uint32_t height;
  };
  // Ids 240 to 252 are listed except 246, which must stay unloaded.
  std::vector<Case> cases = {{240, 7, 1, 32},  {241, 7, 1, 32},  {242, 7, 1, 32},  {243, 7, 32, 32},
                             {244, 7, 32, 32}, {245, 7, 32, 1},  {247, 7, 1, 32},  {248, 7, 1, 32},
                             {249, 7, 1, 32},  {250, 7, 32, 64}, {251, 7, 32, 32}, {252, 6, 200, 172}};
  // Textures 253 and 254 exist only in the plug-in build.
  if (harrow::kPluginBuild) {
    cases.push_back({253, 6, 1, 177});
    cases.push_back({254, 6, 1, 164});
  }
  for (const Case& c : cases) {
    const vgl_texture& t = textures_.at(static_cast<std::size_t>(c.id));
    EXPECT_EQ(t.loaded, 1) << "texture " << c.id;
    EXPECT_EQ(t.kind, c.kind) << "texture " << c.id;
    EXPECT_EQ(t.width, c.width) << "texture " << c.id;
    EXPECT_EQ(t.height, c.height) << "texture " << c.id;
  }
  EXPECT_EQ(textures_.at(246).loaded, 0);
  // A refused or mis-sized image would have shown up in the state machine's error count.
  EXPECT_EQ(statemachine_->errors.count, 0u);
}

}  // namespace
}  // namespace harrow::testing
