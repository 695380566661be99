// ToggleButton_1: a shaded button that flips its state on a click.

#include "drawing.h"
#include "objects.h"

using namespace harrow::panel;

extern "C" {

// Sets each field directly instead of resetting the whole struct. The click memory and the nested
// background are set up by their own init calls.
void HARROW_PANEL(ToggleButton_1_init)(ToggleButton_1* self) {
  if (self == nullptr)
    return;
  self->width = 150.0f;
  self->height = 50.0f;
  self->enabled = 1;
  self->shape = kShapeRectangle;
  self->offText = "Label";
  self->colorIndex = 6;
  self->fontIndex = 1;
  self->textColorIndex = 2;
  self->horizontalAlignment = 1;
  self->onText = "Alternate";
#if HARROW_PLUGIN_BUILD
  // Only the plug-in build has an on-state colour. The other build draws both states in
  // colorIndex.
  self->onColorIndex = 7;
#endif
  self->behaviour = 2;
  self->initialState = 0;
  self->forceInitialState = 0;
  self->state = 0;
  self->clicked = 0;
  self->pointerInside = 0;
  self->released = 0;
  self->pressed = 0;
  self->spare = 0;
  self->button = 0;
  self->activeMasks = 0;
  ToggleButton_init(&self->memory);
  HARROW_PANEL(3DBackground_1_init)(&self->background);
}

// Zeroes state and every pointer field each frame. draw sets them again, but only once its pass
// check succeeds.
void HARROW_PANEL(ToggleButton_1_predraw)(ToggleButton_1* self) {
  if (self == nullptr)
    return;
  self->state = 0;
  self->clicked = 0;
  self->pointerInside = 0;
  self->released = 0;
  self->pressed = 0;
  self->button = 0;
}

void HARROW_PANEL(ToggleButton_1_draw)(ToggleButton_1* self, std::uint32_t pass) {
  if (self == nullptr || !capture_masks_and_check_pass(self->activeMasks, pass))
    return;
  const float w = self->width;
  const float h = self->height;
  // A disabled button leaves the pointer fields at predraw's zeros, so wrapper_ToggleButton sees
  // no pointer input.
  if (self->enabled) {
    float x = 0;
    float y = 0;
    HARROW_PANEL(locate)(-1, &x, &y);
    self->pointerInside = f044(x, y, 0, 0, w, h);
    HARROW_PANEL(pointer)(0, &self->pressed, &self->released, &self->button, &x, &y, nullptr);
  }
  // Writes clicked and state and keeps its own data in memory. The state it returns picks the
  // colour, depth, overlay and text below.
  wrapper_ToggleButton(self->behaviour, self->pointerInside, self->pressed, self->released, self->button,
                       self->initialState, self->forceInitialState, &self->clicked, &self->state,
                       &self->memory);

  Background3D_1& body = self->background;
  body.width = w;
  body.height = h;
#if HARROW_PLUGIN_BUILD
  body.colorIndex = self->state ? static_cast<std::int32_t>(self->onColorIndex) : self->colorIndex;
#else
  body.colorIndex = self->colorIndex;
#endif
  // In the on state the body is drawn sunken with overlay 1. 3DBackground_1 then covers it at
  // opacity 64 while enabled.
  body.raised = self->state ? 0 : 1;
  body.enabled = self->enabled;
  body.shape = self->shape;
  body.overlay = self->state;
  HARROW_PANEL(3DBackground_1_draw)(&body, 0);

  // The label and the glow are locals, initialised on every draw, so only the fields set here
  // differ from their defaults.
  ClippedLabel_1 label;
  HARROW_PANEL(ClippedLabel_1_init)(&label);
  label.enabled = self->enabled;
  label.width = w;
  label.height = h;
  label.text = self->state ? self->onText : self->offText;
  label.fontIndex = self->fontIndex;
  label.colorIndex = self->textColorIndex;
  label.horizontalAlignment = self->horizontalAlignment;
  label.verticalAlignment = 1;
  HARROW_PANEL(ClippedLabel_1_draw)(&label, 0);

  Highlight_1 glow;
  HARROW_PANEL(Highlight_1_init)(&glow);
  glow.width = w;
  glow.height = h;
  // The glow shows only while the pointer is inside an enabled button.
  glow.visible = (self->pointerInside && self->enabled) ? 1 : 0;
  glow.shape = self->shape;
  HARROW_PANEL(Highlight_1_draw)(&glow, 0);
}

HARROW_PANEL_DEFINE_STORAGE_AND_RESET(ToggleButton_1, ToggleButton_1)

}  // extern "C"
