// The layer "control_panel": the rotating scale seen through its window, the marks above it, two
// warning LEDs, the toggle button and the knob.

#include <cmath>
#include <cstdlib>

#include "drawing.h"
#include "harrow/panel/drawn_part.h"
#include "objects.h"

namespace harrow::panel {

// Set before each part of control_panel_draw is drawn and set back to kNone when the draw ends, so
// code that reads it during a draw can tell which part is in progress.
DrawnPart g_drawn_part = DrawnPart::kNone;

namespace {

// Passed to f060, which wraps vglAllocateMaskID, to get the mask for the scale window.
constexpr std::int32_t kMaskKind = 2;
constexpr float kHalfPlaneWidth = 375.953f;
constexpr float kHalfPlaneHeight = 392.361f;

// The scale's rotation: a value a simulator wrote that is not a number or infinite leaves the
// scale level, and large angles are brought into one turn before they are used.
float scale_rotation(float scale_angle) {
  // A NaN or infinite angle would carry through fmod into the rotation, so it is replaced by zero.
  if (!std::isfinite(scale_angle))
    return 0.0f;
  // fmod keeps the sign of its first argument, so the result stays in (-360, 360): 370 gives fmod
  // 10 and a rotation of -10, and -370 gives -10 and a rotation of 10.
  return -std::fmod(scale_angle, 360.0f);
}

// The window through which the scale is seen.
void define_scale_window(std::int32_t mask_id) {
  // The window is outlined from the top-left corner: an arc segment of 120.002 degrees to the
  // top-right corner, a straight edge down, another such arc to the bottom-left corner, and then
  // f002 closes the shape. Only the low byte of the mask identifier is passed to f001.
  f001(mask_id & 0xFF);
  f035(-170.538f, 98.384f);
  f051(1, 120.002f);
  f035(168.362f, 98.384f);
  f035(168.362f, -94.716f);
  f051(1, 120.002f);
  f035(-170.538f, -94.716f);
  f002();
}

// The upper half is filled in colour 61 with smoothing off, and the lower half in colour 42 with
// smoothing on. Both halves meet at y = 0, which is the horizon that graduations draws. In the
// plug-in build each half first has a texture (254 above, 253 below) laid over its own extent.
void half_planes() {
  const float w = kHalfPlaneWidth;
  const float h = kHalfPlaneHeight;
  fill_state(61, false, 255);
#if HARROW_PLUGIN_BUILD
  {
    const float xs[] = {-w, w};
    const float ys[] = {0, h};
    f003(kTexture, 254);
    f052(2, xs, ys, 1, 1, 1, 1);
    // fill_state has just switched texturing off, so it is switched back on here. It then stays on
    // for the lower half and is switched off only after both halves.
    f008(kTexture);
  }
#endif
  shape(kPolygon, {{-w, 0}, {w, 0}, {w, h}, {-w, h}});
  f013(42);
  f008(kPolygonSmooth);
#if HARROW_PLUGIN_BUILD
  {
    const float xs[] = {-w, w};
    const float ys[] = {-h, 0};
    f003(kTexture, 253);
    f052(2, xs, ys, 1, 1, 1, 1);
  }
#endif
  shape(kPolygon, {{-w, -h}, {w, -h}, {w, 0}, {-w, 0}});
#if HARROW_PLUGIN_BUILD
  f009(kTexture);
#endif
}

constexpr float kLabelLeft = -88.209f;
constexpr float kLabelRight = 61.256f;
constexpr float kLongMark = 49.005f;
constexpr float kShortMark = 9.801f;

struct Label {
  const char* text;
  float y;
  bool left;
  bool right;
};

// A label is written at the fixed left column, the right column, or both, at its own y.
void labels(std::initializer_list<Label> list) {
  for (const Label& l : list) {
    if (l.left)
      f034(kLabelLeft, l.y, l.text, 255);
    if (l.right)
      f034(kLabelRight, l.y, l.text, 255);
  }
}

// All marks go into one kLines primitive, so each y adds one pair of vertices: a horizontal
// segment from -half_length to +half_length.
void marks(float half_length, std::initializer_list<float> ys) {
  f001(kLines);
  for (float y : ys) {
    f035(-half_length, y);
    f035(half_length, y);
  }
  f002();
}

// The text and line state is set once for all four groups. f073 at 111 is not popped until after
// the horizon, so every group offset is relative to it. Each group pushes its own offset and pops
// it before the next group, which keeps the offsets from adding up.
void graduations() {
  f013(41);
  f075(2);
  f048(1);
  f009(kLineHalo);
  f050(0, 0);
  f015(1);
  f014(0);
  f068(1);
  f073(1.941f, 0.358f);

  f073(-1.941f, -343.674f);
  labels({{"60", 41.688f, true, true},
          {"70", -7.357f, true, true},
          {"80", -56.402f, true, true},
          {"90", -105.447f, true, true},
          {"50", 90.733f, true, true}});
  marks(kLongMark, {48.751f, 0.226f, -49.261f, -98.267f});
  // This is a long mark like the ones from marks(), drawn as a separate line strip.
  shape(kLineStrip, {{-kLongMark, 97.757f}, {kLongMark, 97.757f}});
  marks(kShortMark, {73.479f, 24.473f, -24.532f, -73.533f, 122.672f});
  f074();

  f073(-1.941f, 342.958f);
  labels({{"80", 41.688f, true, true},
          {"50", -105.447f, true, true},
          {"90", 90.733f, true, true},
          {"70", -7.357f, true, true},
          {"60", -56.402f, true, true}});
  marks(kLongMark, {-97.31f, -48.437f, 0.868f, 48.403f, 98.924f});
  marks(kShortMark, {-122.789f, -72.391f, -24.743f, 25.116f, 74.416f});
  f074();

  f073(-1.941f, -122.971f);
  labels({{"10", 66.211f, true, true},
          {"20", 17.166f, true, true},
          {"30", -31.879f, true, true},
          {"40", -80.924f, true, true}});
  marks(kLongMark, {73.568f, 24.523f, -24.523f, -73.734f});
  marks(kShortMark, {98.09f, 49.045f, 0.0f, -48.986f});
  f074();

  f073(-1.941f, 122.255f);
  labels({{"40", 66.211f, true, true},
          {"30", 17.166f, true, true},
          {"20", -31.879f, true, true},
          {"10", -80.924f, true, true}});
  marks(kLongMark, {24.523f, -73.568f, -24.523f, 74.23f});
  marks(kShortMark, {0.0f, -49.045f, -98.09f, 48.878f});
  f074();

  // The horizon.
  f015(2);
  shape(kLineStrip, {{-196.021f, 0}, {196.021f, 0}});
  f074();
}

// The diamond is filled in colour 16 and then outlined in colour 1 on the same four vertices. The
// outline is drawn second so that it lies on top of the fill.
void centre_marker() {
  f013(16);
  shape(kPolygon, {{-0.196f, 8.828f}, {-16.471f, 0}, {-0.196f, -8.828f}, {16.466f, 0}});
  f013(1);
  f015(1);
  shape(kLineLoop, {{-0.196f, 8.828f}, {-16.471f, 0}, {-0.196f, -8.828f}, {16.466f, 0}});
}

// The translation is popped right after the strip, so the offset applies to this strip alone.
void translated_strip(float dx, float dy, Point a, Point b) {
  f073(dx, dy);
  shape(kLineStrip, {a, b});
  f074();
}

// The index at the top and the fixed marks beside it.
void top_index() {
  // No colour is set before this fill, so the index triangle takes whatever colour is current when
  // top_index is called. Colour 41 and the halo are set only for the outlines after it.
  shape(kPolygon, {{-29.991f, 438.954f}, {-20.19f, 461.024f}, {-39.792f, 461.024f}});
  f013(41);
  f015(2);
  f008(kLineHalo);
  shape(kLineLoop, {{-29.991f, 438.954f}, {-20.19f, 461.024f}, {-39.792f, 461.024f}});
  shape(kLineLoop, {{-170.45f, 381.948f}, {-173.699f, 397.206f}, {-185.196f, 385.7f}});
  // The second small triangle uses mirrored vertices and is shifted right by 295.913, so it
  // appears on the opposite side of the index.
  f073(295.913f, 0.5f);
  shape(kLineLoop, {{-185.196f, 381.948f}, {-181.946f, 397.206f}, {-170.45f, 385.7f}});
  f074();
  f015(3);
  translated_strip(-0.75f, 0.628f, {-129.212f, 413.465f}, {-136.46f, 426.472f});
  translated_strip(206.062f, -0.123f, {-136.46f, 413.465f}, {-129.212f, 426.472f});
  f015(1);
  shape(kLineStrip, {{-97.721f, 427.972f}, {-101.47f, 437.227f}});
  shape(kLineStrip, {{-64.481f, 436.727f}, {-65.981f, 445.732f}});
  translated_strip(139.581f, 0.5f, {-101.47f, 427.972f}, {-97.721f, 437.227f});
  translated_strip(71.102f, 0.75f, {-65.981f, 436.727f}, {-64.481f, 445.732f});
}

// The active masks are cleared so the LED is not limited by the scale window's mask. A fresh LED
// record is initialised on each call, so nothing carries over between frames. A mode below 2
// lights it in colour 21 (for example mode 0), and mode 2 or more uses colour 11.
void warning_led(float x, float y, std::uint8_t lit, std::int32_t mode, const char* label) {
  f056(0);
  f073(x, y);
  LED_1 led;
  HARROW_PANEL(LED_1_init)(&led);
  led.width = 40.0f;
  led.height = 40.0f;
  led.shape = 1;
  led.lit = lit;
  led.litColorIndex = mode < 2 ? 21 : 11;
  led.label = label;
  led.labelColorIndex = 2;
  led.labelFontIndex = 0;
  HARROW_PANEL(LED_1_draw)(&led, 0);
  f074();
}

}  // namespace
}  // namespace harrow::panel

using namespace harrow::panel;

extern "C" {

// Inputs and outputs are zeroed and the two child widgets are initialised. maskId is not set here
// because draw assigns it on every pass.
void HARROW_PANEL(control_panel_init)(control_panel* self) {
  if (self == nullptr)
    return;
  self->rightWarning = 0;
  self->leftWarning = 0;
  self->mode = 0;
  self->scaleAngle = 0.0f;
  self->knobValue = 0.0f;
  self->toggleState = 0;
  HARROW_PANEL(ToggleButton_1_init)(&self->toggleButton);
  HARROW_PANEL(InfiniteKnob_1_init)(&self->infiniteKnob);
}

void HARROW_PANEL(control_panel_predraw)(control_panel* self) {
  if (self == nullptr)
    return;
  HARROW_PANEL(ToggleButton_1_predraw)(&self->toggleButton);
  HARROW_PANEL(InfiniteKnob_1_predraw)(&self->infiniteKnob);
}

// Passes 1 to 7 draw nothing. The three translations nest, so the scale sits at (384 + 30 -
// 29.403, 200 - 243 + 241.792) = (384.597, 198.792). The f074 at 260 pops the third translation,
// 265 pops the second and 310 pops the first, so the LEDs, button and knob are placed relative to
// (384, 200) only.
void HARROW_PANEL(control_panel_draw)(control_panel* self, std::uint32_t pass) {
  if (self == nullptr || (pass >= 1 && pass <= 7))
    return;
  f073(384, 200);
  f073(30, -243);
  f073(-29.403f, 241.792f);

  g_drawn_part = DrawnPart::kScaleWindow;
  // A mask is allocated on every draw and freed at 259. When the allocation returns 0, no window
  // shape is defined.
  self->maskId = static_cast<std::int32_t>(f060(kMaskKind));
  if (self->maskId != 0)
    define_scale_window(self->maskId);

  // The push and pop around the rotation keep the scale's turning from affecting the index, LEDs,
  // button and knob.
  f019();
  f022(scale_rotation(self->scaleAngle));
  f056(static_cast<std::uint32_t>(self->maskId));
  g_drawn_part = DrawnPart::kScaleBackground;
  half_planes();
  g_drawn_part = DrawnPart::kGraduations;
  graduations();
  g_drawn_part = DrawnPart::kCentreMarker;
  centre_marker();
  f020();
  f061(static_cast<std::uint32_t>(self->maskId));
  f074();
  f056(0);

  // The index is drawn after the masks are cleared and outside the rotation, so it stays fixed
  // while the scale turns.
  g_drawn_part = DrawnPart::kTopIndex;
  top_index();
  f074();

  g_drawn_part = DrawnPart::kWarningLights;
  warning_led(-160, -20, self->leftWarning, self->mode, "LeftWarning");
  warning_led(120, -21, self->rightWarning, self->mode, "RightWarning");

  g_drawn_part = DrawnPart::kButton;
  f056(0);
  f073(-31, -177);
  // Every field of the button is written again on each draw. Its state is read back only after
  // ToggleButton_1_draw has run its operator.
  ToggleButton_1& button = self->toggleButton;
  button.width = 60.0f;
  button.height = 60.0f;
  button.enabled = 1;
  button.shape = kShapeEllipse;
  button.offText = "ON";
  button.colorIndex = 6;
  button.fontIndex = 0;
  button.textColorIndex = 2;
  button.horizontalAlignment = 1;
  button.onText = "ON";
#if HARROW_PLUGIN_BUILD
  button.onColorIndex = 7;
#endif
  button.behaviour = 2;
  button.initialState = 0;
  button.forceInitialState = 0;
  HARROW_PANEL(ToggleButton_1_draw)(&button, 0);
  // The state is read before the knob is configured, so the knob at 298 is enabled in the same
  // frame in which the button turns on.
  self->toggleState = button.state;
  f074();

  g_drawn_part = DrawnPart::kKnob;
  f056(0);
  InfiniteKnob_1& knob = self->infiniteKnob;
  knob.enabled = self->toggleState;
  knob.valuePerTurn = 50.0f;
  knob.showValue = 1;
  knob.gripStyle = 1;
  knob.label = "";
  knob.radius = 55.0f;
  knob.fontIndex = 0;
  knob.colorIndex = 2;
  knob.bodyColorIndex = 6;
  HARROW_PANEL(InfiniteKnob_1_draw)(&knob, 0);
  // The value is copied after the knob's draw, which is where its operator updates it.
  self->knobValue = knob.value;

  f074();
  g_drawn_part = DrawnPart::kNone;
}

// This generates alloc, free, and a reset that predraws when the low byte of keep is nonzero and
// otherwise re-runs init.
HARROW_PANEL_DEFINE_STORAGE_AND_RESET(control_panel, control_panel)

}  // extern "C"
