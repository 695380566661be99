#ifndef HARROW_RUNTIME_PANEL_CONTRACT_H
#define HARROW_RUNTIME_PANEL_CONTRACT_H

// The contract between the runtime and a generated panel: the panel's constant descriptor, its
// layers, and the input contexts the runtime fills and hands to the panel's behaviour callbacks.
// The byte layout is fixed (the plug-in's simulator sees the same records), so every size and
// offset is checked below for this 64-bit build: pointers and function pointers are 8 bytes.

#include <cstddef>
#include <cstdint>

#include "vgl/font.h"
#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the runtime's interface to the panel

extern "C" {

inline constexpr std::size_t kPanelNameSize = 1024;
inline constexpr std::size_t kContextNameSize = 128;
inline constexpr std::uint32_t kLayerPassCount = 8;

// The state of one pointer as the panel sees it; position in panel coordinates, origin bottom left.
struct PointerContext {
  std::uint32_t id;
  float x;
  float y;
  std::uint32_t button;  // 1 left, 2 right, 3 middle, 4 and 5 wheel
  std::uint8_t pressed;
  std::uint8_t released;
  std::uint32_t modifiers;  // bit 0 Shift, bit 1 Control
};

struct KeyboardContext {
  std::uint32_t id;
  std::uint32_t key;  // character code, or a special-key code
  std::uint8_t pressed;
  std::uint8_t released;
  std::uint32_t modifiers;  // bit 0 Shift, bit 1 Control
};

struct ContextName {
  char name[kContextNameSize];
  std::uint32_t id;
};

// Handed to the panel once per frame with the runtime's record as `user`: moves the given
// pointer, and the system cursor, to a panel position.
typedef void (*CursorPosCallback)(void* user, std::uint32_t pointerId, float x, float y);

struct LayerDescriptor {
  char name[kPanelNameSize];
  float scaleX;
  float scaleY;
  void* (*alloc)();
  void (*free)(void* context);
  void (*init)(void* context);
  void (*predraw)(void* context);
  void (*draw)(void* context, std::uint32_t pass);
  std::uint8_t reserved[16];
};

struct PanelDescriptor {
  char name[kPanelNameSize];
  std::uint8_t asynchronousDraw;   // 0: a draw request waits until its frame is on screen
  std::uint8_t transparentWindow;  // non-zero: ARGB window (plug-in: cleared to transparent black)
  std::uint8_t renderMode;         // non-zero: smooth rendering
  std::uint8_t reserved;
  std::uint32_t screenWidth;  // design size in pixels
  std::uint32_t screenHeight;
  std::uint32_t periodMs;  // default frame period
  void (*resetBehaviours)();
  void (*stepBehaviours)();
  void (*setAsynchronousAck)();
  void (*pointerBehaviour)(PointerContext* context);
  void (*keyboardBehaviour)(KeyboardContext* context);
  void (*cursorPosRequest)(CursorPosCallback callback, void* user);
  const vgl_color* colorTable;
  const std::uint32_t* colorCount;
  const std::uint32_t* backgroundColorIndex;
  const vgl_line_width* lineWidthTable;
  const std::uint32_t* lineWidthCount;
  const vgl_line_stipple* lineStippleTable;
  const std::uint32_t* lineStippleCount;
  const vgl_loadable_font_set* fontTable;
  void (*loadTextures)();  // may be null; runs after graphics initialisation, before the fonts
  std::uint32_t textureSlotCount;
  std::uint32_t layerCount;
  const LayerDescriptor* layers;
  std::uint32_t pointerContextCount;
  const ContextName* pointerContextNames;
  std::uint32_t keyboardContextCount;
  const ContextName* keyboardContextNames;
};

}  // extern "C"

static_assert(sizeof(PointerContext) == 24 && offsetof(PointerContext, x) == 4 &&
              offsetof(PointerContext, button) == 12 && offsetof(PointerContext, pressed) == 16 &&
              offsetof(PointerContext, released) == 17 && offsetof(PointerContext, modifiers) == 20);
static_assert(sizeof(KeyboardContext) == 16 && offsetof(KeyboardContext, key) == 4 &&
              offsetof(KeyboardContext, pressed) == 8 && offsetof(KeyboardContext, modifiers) == 12);
static_assert(sizeof(ContextName) == 132 && offsetof(ContextName, id) == 128);
static_assert(offsetof(LayerDescriptor, scaleX) == 1024 && offsetof(LayerDescriptor, alloc) == 1032 &&
              offsetof(LayerDescriptor, draw) == 1064 && offsetof(LayerDescriptor, reserved) == 1072 &&
              sizeof(LayerDescriptor) == 1088);
static_assert(offsetof(PanelDescriptor, asynchronousDraw) == 1024 &&
              offsetof(PanelDescriptor, screenWidth) == 1028 && offsetof(PanelDescriptor, periodMs) == 1036 &&
              offsetof(PanelDescriptor, resetBehaviours) == 1040 &&
              offsetof(PanelDescriptor, colorTable) == 1088 && offsetof(PanelDescriptor, fontTable) == 1144 &&
              offsetof(PanelDescriptor, loadTextures) == 1152 &&
              offsetof(PanelDescriptor, textureSlotCount) == 1160 &&
              offsetof(PanelDescriptor, layers) == 1168 &&
              offsetof(PanelDescriptor, pointerContextNames) == 1184 &&
              offsetof(PanelDescriptor, keyboardContextNames) == 1200 && sizeof(PanelDescriptor) == 1208);

// NOLINTEND(readability-identifier-naming)
#endif
