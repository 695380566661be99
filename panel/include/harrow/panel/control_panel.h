#ifndef HARROW_PANEL_CONTROL_PANEL_H
#define HARROW_PANEL_CONTROL_PANEL_H

// The records of the panel's objects and their entry points. `control_panel` is the layer's
// context: the runtime allocates it, a simulator writes its inputs and reads its outputs in place
// (display plug-in), so the order and widths of its first fields are an interface.
//
// The object type 3DBackground_1 cannot be a C++ type name; its record is Background3D_1 while
// its entry points keep the object's name (harrowPanel_3DBackground_1_draw).

#include <cstddef>
#include <cstdint>

#include "harrow/flavour.h"
#include "harrow/panel/behaviours.h"
#include "harrow/panel/names.h"

// NOLINTBEGIN(readability-identifier-naming): the panel's record, as the display plug-in exports it

// Outline codes of 3DBackground_1, Highlight_1 and ToggleButton_1.
inline constexpr std::uint32_t kShapeRectangle = 1;
inline constexpr std::uint32_t kShapeRoundedRectangle = 2;
inline constexpr std::uint32_t kShapeEllipse = 3;

struct Background3D_1 {
  float width;
  float height;
  std::int32_t colorIndex;  // negative: no body
  std::uint8_t raised;      // 1 lit from the top left, 0 pressed in
  std::uint8_t enabled;
  std::uint32_t shape;
  std::uint8_t overlay;  // non-zero: the translucent cover also when enabled
  float startAngle;      // light boundary of the ellipse's rim, computed by draw
  float endAngle;
  std::uint32_t activeMasks;
};

struct ClippedLabel_1 {
  std::uint8_t enabled;
  float width;
  float height;
  const char* text;
  std::uint32_t fontIndex;
  std::int32_t colorIndex;
  std::uint32_t horizontalAlignment;
  std::uint32_t verticalAlignment;
  float margin;
  std::uint32_t activeMasks;
};

struct Highlight_1 {
  float width;
  float height;
  std::uint8_t visible;
  std::uint32_t shape;
  std::uint32_t activeMasks;
};

struct Identity_real_1 {
  float input;
  float output;
  std::uint32_t activeMasks;
};

struct LED_1 {
  float width;
  float height;
  std::int32_t shape;  // 1 circular, 2 square, anything else draws nothing
  std::uint8_t lit;
  std::int32_t litColorIndex;
  const char* label;
  std::int32_t labelColorIndex;
  std::uint32_t labelFontIndex;
  std::uint32_t activeMasks;
};

struct ToggleButton_1 {
  float width;
  float height;
  std::uint8_t enabled;
  std::uint32_t shape;
  const char* offText;
  std::int32_t colorIndex;
  std::uint32_t fontIndex;
  std::int32_t textColorIndex;
  std::uint32_t horizontalAlignment;
  const char* onText;
#if HARROW_PLUGIN_BUILD
  std::uint32_t onColorIndex;  // body colour while the button is on
#endif
  std::uint32_t behaviour;
  std::uint8_t initialState;
  std::uint8_t forceInitialState;
  std::uint8_t state;    // output
  std::uint8_t clicked;  // output
  std::uint8_t pointerInside;
  std::uint8_t released;
  std::uint8_t pressed;
  std::uint8_t spare;
  std::uint32_t button;
  std::uint32_t activeMasks;
  ToggleButton_memory memory;
  Background3D_1 background;
};

struct InfiniteKnob_1 {
  std::uint8_t enabled;
  float valuePerTurn;
  std::uint8_t showValue;
  std::uint32_t gripStyle;  // 1 circular grip turning with the knob, else a bar grip
  const char* label;
  float radius;
  std::uint32_t fontIndex;
  std::int32_t colorIndex;  // label, value and rim
  std::int32_t bodyColorIndex;
  float value;  // output
  float pointerAngle;
  float knobAngle;
  std::uint8_t hovered;
  std::uint8_t released;
  std::uint32_t grabState;
  std::uint32_t displayState;
  std::uint8_t spare;
#if HARROW_PLUGIN_BUILD
  float gripSize;  // set to 0.15 radius by every draw
#endif
  std::uint8_t pressed;
  std::uint32_t activeMasks;
  InfiniteKnob_memory memory;
  Background3D_1 body;
#if !HARROW_PLUGIN_BUILD
  Background3D_1 grip;
#endif
};

#if HARROW_PLUGIN_BUILD
// Thumb outline codes: 2 rounded rectangle, 3 capsule, 4 hexagon, 5 pentagon, anything else a
// rectangle.
struct SliderThumb_1 {
  float width;
  float height;
  std::int32_t colorIndex;
  std::uint8_t raised;
  std::uint8_t enabled;
  std::int32_t shape;
  std::uint8_t hovered;  // computed by draw, cleared by predraw
  std::uint32_t activeMasks;
};
#endif

// The layer's context.
struct control_panel {
  std::uint8_t rightWarning;  // input
  std::uint8_t leftWarning;   // input
  std::int32_t mode;          // input: below 2 lit warnings are orange, else red
  float scaleAngle;           // input, degrees; the scale turns by minus this
  float knobValue;            // output
  std::uint8_t toggleState;   // output
  std::int32_t maskId;        // the scale window's mask, allocated and freed in each frame
  ToggleButton_1 toggleButton;
  InfiniteKnob_1 infiniteKnob;
};
static_assert(offsetof(control_panel, rightWarning) == 0 && offsetof(control_panel, leftWarning) == 1 &&
              offsetof(control_panel, mode) == 4 && offsetof(control_panel, scaleAngle) == 8 &&
              offsetof(control_panel, knobValue) == 12 && offsetof(control_panel, toggleState) == 16);

// Six entry points per object type.
#define HARROW_PANEL_DECLARE_OBJECT(object, record)                     \
  record* HARROW_PANEL(object##_alloc)();                               \
  void HARROW_PANEL(object##_free)(record * self);                      \
  void HARROW_PANEL(object##_init)(record * self);                      \
  void HARROW_PANEL(object##_predraw)(record * self);                   \
  void HARROW_PANEL(object##_reset)(record * self, std::uint32_t keep); \
  void HARROW_PANEL(object##_draw)(record * self, std::uint32_t pass);

extern "C" {
HARROW_PANEL_DECLARE_OBJECT(3DBackground_1, Background3D_1)
HARROW_PANEL_DECLARE_OBJECT(ClippedLabel_1, ClippedLabel_1)
HARROW_PANEL_DECLARE_OBJECT(Highlight_1, Highlight_1)
HARROW_PANEL_DECLARE_OBJECT(Identity_real_1, Identity_real_1)
HARROW_PANEL_DECLARE_OBJECT(LED_1, LED_1)
HARROW_PANEL_DECLARE_OBJECT(ToggleButton_1, ToggleButton_1)
HARROW_PANEL_DECLARE_OBJECT(InfiniteKnob_1, InfiniteKnob_1)
#if HARROW_PLUGIN_BUILD
HARROW_PANEL_DECLARE_OBJECT(SliderThumb_1, SliderThumb_1)
#endif
HARROW_PANEL_DECLARE_OBJECT(control_panel, control_panel)
}

// NOLINTEND(readability-identifier-naming)
#endif
