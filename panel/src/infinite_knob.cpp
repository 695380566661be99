// InfiniteKnob_1: an endless rotary knob turned by dragging its grip round the centre.

#include "drawing.h"
#include "objects.h"

namespace harrow::panel {
namespace {

// With the default radius of 55, the plug-in grip size comes to 8.25.
constexpr float kGripSizeFactor = 0.15f;  // plug-in grip size per radius
// The hub and the centre of the grip's rotation sit 0.5 below the face centre.
constexpr float kHubOffset = -0.5f;

#if HARROW_PANEL_HAS_NUMERIC_TEXT
// Five integral and two fractional digits, the decimals in the second font, "-" only for
// negative values. Filled by field name: the two builds order the fields differently.
vglu_float_format knob_value_format() {
  // Value-initialisation zeroes any format field that is not set by name below.
  vglu_float_format format{};
  format.integral_digits = 5;
  format.fractional_digits = 2;
  format.font_split = 3;
  format.decimal_point = '.';
  format.leading_zeros = 0;
  format.sign_mode = 2;
  return format;
}
#endif

#if HARROW_PLUGIN_BUILD
// The plug-in's grip: a fresh slider thumb in the grip's frame.
void draw_thumb_grip(InfiniteKnob_1& knob) {
  const float g = knob.gripSize;
  float x = 0;
  float y = 0;
  HARROW_PANEL(locate)(-1, &x, &y);
  const bool bar = knob.gripStyle == 2;
  // The hover test uses the grip's frame. The bar style (gripStyle 2) tests a rectangle of ±2.4g
  // by ±0.8g, and every other style tests a circle of radius g.
  knob.hovered = bar ? f044(x, y, -2.4f * g, -0.8f * g, 2.4f * g, 0.8f * g) : f041(x, y, 0, 0, g);
  f019();
  if (knob.gripStyle == 1) {
    f027(g, g);
  } else {
    f027(2.4f * g, 0.8f * g);
  }
  f022(180);
  SliderThumb_1 thumb;
  HARROW_PANEL(SliderThumb_1_init)(&thumb);
  // The round thumb is 2g square, so 16.5 at radius 55. The bar thumb is 4.8g by 1.6g.
  thumb.width = knob.gripStyle == 1 ? 2 * g : 4.8f * g;
  thumb.height = knob.gripStyle == 1 ? 2 * g : 1.6f * g;
  thumb.colorIndex = knob.bodyColorIndex;
  // displayState 2 means the knob is hovered or grabbed, and only then is the thumb drawn flat.
  thumb.raised = knob.displayState != 2 ? 1 : 0;
  thumb.enabled = knob.hovered;
  thumb.shape = knob.gripStyle == 1 ? 3 : 5;
  HARROW_PANEL(SliderThumb_1_draw)(&thumb, 0);
  f020();
}
#else
// The program's grip: the knob's own shaded grip record, with a glow while the pointer is on it.
void draw_shaded_grip(InfiniteKnob_1& knob) {
  const bool round = knob.gripStyle == 1;
  const float w = round ? 14.0f : 21.0f;
  const float h = round ? 14.0f : 7.0f;
  // The offset is half the record's size, negated (14 gives -7, and 21 by 7 gives -10.5, -3.5), so
  // the record is centred on the grip point in the same way the body is centred at -r, -r.
  const Point offset = round ? Point{-7.0f, -7.0f} : Point{-10.5f, -3.5f};
  const std::uint32_t grip_shape = round ? kShapeEllipse : kShapeRectangle;
  f073(offset.x, offset.y);
  Background3D_1& grip = knob.grip;
  grip.width = w;
  grip.height = h;
  grip.colorIndex = knob.bodyColorIndex;
  grip.raised = knob.displayState != 2 ? 1 : 0;
  grip.enabled = knob.enabled;
  grip.shape = grip_shape;
  // hovered is only updated at 477, after the grip is drawn, so the overlay shows the previous
  // draw's hover.
  grip.overlay = knob.hovered;
  HARROW_PANEL(3DBackground_1_draw)(&grip, 0);
  f074();

  float x = 0;
  float y = 0;
  HARROW_PANEL(locate)(-1, &x, &y);
  // The hover radius is a fixed 8 and does not depend on the grip's size.
  knob.hovered = f041(x, y, 0, 0, 8);
  if (knob.hovered) {
    f073(offset.x, offset.y);
    Highlight_1 glow;
    HARROW_PANEL(Highlight_1_init)(&glow);
    glow.width = w;
    glow.height = h;
    glow.visible = 1;
    glow.shape = grip_shape;
    HARROW_PANEL(Highlight_1_draw)(&glow, 0);
    f074();
  }
}
#endif

}  // namespace
}  // namespace harrow::panel

using namespace harrow::panel;

extern "C" {

// knobAngle 90 places the grip at the top, which matches the angle InfiniteKnob loads as its
// default.
void HARROW_PANEL(InfiniteKnob_1_init)(InfiniteKnob_1* self) {
  if (self == nullptr)
    return;
  self->enabled = 1;
  self->valuePerTurn = 100.0f;
  self->showValue = 1;
  self->gripStyle = 1;
  self->label = "Infinite Knob";
  self->radius = 55.0f;
  self->fontIndex = 1;
  self->colorIndex = 2;
  self->bodyColorIndex = 6;
  self->value = 0.0f;
  self->pointerAngle = 0.0f;
  self->knobAngle = 90.0f;
  self->hovered = 0;
  self->released = 0;
  self->grabState = 1;
  self->displayState = 1;
  self->spare = 0;
#if HARROW_PLUGIN_BUILD
  self->gripSize = 20.0f;
#endif
  self->pressed = 0;
  self->activeMasks = 0;
  InfiniteKnob_init(&self->memory);
  HARROW_PANEL(3DBackground_1_init)(&self->body);
#if !HARROW_PLUGIN_BUILD
  HARROW_PANEL(3DBackground_1_init)(&self->grip);
#endif
}

// Per-frame pointer flags and angles are cleared. value, hovered and the operator memory are kept.
void HARROW_PANEL(InfiniteKnob_1_predraw)(InfiniteKnob_1* self) {
  if (self == nullptr)
    return;
  self->pointerAngle = 0.0f;
  self->knobAngle = 90.0f;
  self->released = 0;
  self->spare = 0;
  self->pressed = 0;
}

void HARROW_PANEL(InfiniteKnob_1_draw)(InfiniteKnob_1* self, std::uint32_t pass) {
  if (self == nullptr || !capture_masks_and_check_pass(self->activeMasks, pass))
    return;
  const float r = self->radius;
#if HARROW_PLUGIN_BUILD
  // The plug-in grip size follows the radius on every draw, so changing the radius takes effect on
  // the next draw.
  self->gripSize = kGripSizeFactor * r;
#endif
  float x = 0;
  float y = 0;
  HARROW_PANEL(pointer)(0, &self->pressed, &self->released, nullptr, nullptr, nullptr, nullptr);
  HARROW_PANEL(locate)(-1, &x, &y);
  // The pointer's angle is measured around the knob centre (0, 0).
  self->pointerAngle = f043(x, y, 0, 0);
  // hovered still holds the value from the previous draw here, because it is only set while the
  // grip is drawn further down.
  wrapper_InfiniteKnob(self->enabled, self->pressed, self->released, self->hovered, self->pointerAngle,
                       self->valuePerTurn, &self->displayState, &self->grabState, &self->knobAngle,
                       &self->value, &self->memory);

  f056(self->activeMasks);
  // The body record is 2r wide, so shifting it by -r, -r centres it on the knob.
  f073(-r, -r);
  Background3D_1& body = self->body;
  body.width = 2 * r;
  body.height = 2 * r;
  body.colorIndex = self->bodyColorIndex;
  body.raised = 1;
  body.enabled = self->enabled;
  body.shape = kShapeEllipse;
  body.overlay = 0;
  HARROW_PANEL(3DBackground_1_draw)(&body, 0);
  f074();

  // Face and hub.
  f056(self->activeMasks);
  f013(2);
  f009(kTextureModulate);
  f008(kPolygonSmooth);
  // The face is drawn at opacity 32 when idle and 64 while grabbed.
  f036(self->grabState == 1 ? 32 : 64);
  f009(kTexture);
  sector(0, 0, 0.8f * r, 0, 360, kSectorFilled);
  f013(1);
  f009(kPolygonSmooth);
  f036(255);
  // The hub radius is 0.08r, which is 4.4 at radius 55.
  sector(0, kHubOffset, 0.08f * r, 0, 360, kSectorFilled);
  outline_lines(0, 1);
  sector(0, kHubOffset, 0.08f * r, 0, 360, kSectorArc);

  // The grip, carried round by the knob's angle.
  f019();
  // The grip is first turned by the knob angle around the hub and then moved out 0.8r - 6 (38 at
  // radius 55). For the round style it is turned back by the same angle so its own orientation
  // stays fixed, while the bar style keeps the rotation. The two f020 calls pop both pushes.
  f027(0, kHubOffset);
  f022(self->knobAngle);
  f019();
  f027(0.8f * r - 6, 0);
  f022(self->gripStyle == 1 ? -self->knobAngle : 0.0f);
#if HARROW_PLUGIN_BUILD
  draw_thumb_grip(*self);
#else
  draw_shaded_grip(*self);
#endif
  f020();
  f020();

  f056(self->activeMasks);
  // A label is drawn only when it is non-empty. A disabled knob uses colour 4, while an enabled
  // one needs a non-negative colorIndex.
  if (self->label != nullptr && self->label[0] != '\0' && (!self->enabled || self->colorIndex >= 0)) {
    f013(self->enabled ? self->colorIndex : 4);
    f075(2);
    f048(static_cast<std::int32_t>(self->fontIndex));
    f009(kLineHalo);
    f050(1, 0);
    f034(0, 1.2f * r, self->label, 255);
  }
#if HARROW_PANEL_HAS_NUMERIC_TEXT
  if (self->showValue && self->colorIndex >= 0) {
    // The program writes the value in font 0, the plug-in in the knob's font.
    const std::int32_t font = harrow::kPluginBuild ? static_cast<std::int32_t>(self->fontIndex) : 0;
    f013(self->colorIndex);
    f075(2);
    f048(font);
    f009(kLineHalo);
    f050(1, 2);
    f049(self->colorIndex, font, 2);
    vglu_float_format format = knob_value_format();
    // The value is written 1.2r below the centre, mirroring the label placed 1.2r above it.
    f054(0, -1.2f * r, self->value, &format);
  }
#endif
  // A negative colorIndex hides the ring and the value, and hides the label while the knob is
  // enabled.
  if (self->colorIndex >= 0) {
    line_state(self->colorIndex, 0, 1, 255);
    sector(0, 0, r + 5, 0, 360, kSectorArc);
  }
}

HARROW_PANEL_DEFINE_STORAGE_AND_RESET(InfiniteKnob_1, InfiniteKnob_1)

}  // extern "C"
