#ifndef HARROW_PANEL_BEHAVIOURS_H
#define HARROW_PANEL_BEHAVIOURS_H

// The panel's behaviour layer: its copies of the runtime's pointer and keyboard contexts, the
// asynchronous-acknowledge flag, the input queries the widgets make while drawing, and the two
// behaviour operators (ToggleButton, InfiniteKnob) with their wrappers.

#include <atomic>
#include <cstdint>

#include "harrow/flavour.h"
#include "harrow/panel/names.h"
#include "harrow/runtime/panel_contract.h"

// NOLINTBEGIN(readability-identifier-naming): the panel's behaviour interface

// ToggleButton operator memory. The display plug-in's operator has no press edge and so no
// previousPressed flag.
struct ToggleButton_memory {
  std::uint8_t clicked;  // output
  std::uint8_t state;    // output
  std::uint8_t firstCycle;
  std::uint8_t loadInitial;
  std::uint8_t firstArm;
  std::uint8_t previousReleased;
  std::uint8_t armed;
#if !HARROW_PLUGIN_BUILD
  std::uint8_t previousPressed;
#endif
};
static_assert(sizeof(ToggleButton_memory) == (harrow::kPluginBuild ? 7 : 8));

struct ToggleButton_inputs {
  std::uint32_t behaviour;  // 2: click on release, anything else: click on press
  std::uint8_t pointerInside;
  std::uint8_t pressed;
  std::uint8_t released;
  std::uint32_t button;
  std::uint8_t initialState;
  std::uint8_t forceInitialState;
};

// InfiniteKnob operator memory (40 bytes). The display plug-in's operator also remembers the
// previous cycle's `pressed` in the byte after grabStart.
struct InfiniteKnob_memory {
  std::uint32_t displayState;  // output: 2 grabbed or hovered, else 1
  std::uint32_t grabState;     // output: 2 grabbed, else 1
  float knobAngle;             // output, degrees
  float value;                 // output
  std::uint8_t firstCycle;
  std::uint8_t loadDefaults;
  std::uint8_t grabStart;
#if HARROW_PLUGIN_BUILD
  std::uint8_t previousPressed;
#endif
  std::uint32_t grabbed;
  std::int32_t turns;
  float lastAngle;
  std::int32_t savedTurns;
  float savedAngle;
};
static_assert(sizeof(InfiniteKnob_memory) == 40);

struct InfiniteKnob_inputs {
  std::uint8_t enabled;
  std::uint8_t pressed;
  std::uint8_t released;
  std::uint8_t hovered;
  float angle;  // degrees about the knob centre, counter-clockwise from +x
  float valuePerTurn;
};

extern "C" {

// The behaviour state of the panel, one per process.
inline constexpr int kBehaviourPointerCapacity = 1;
inline constexpr int kBehaviourKeyboardCapacity = 1;
extern PointerContext pointer_events[kBehaviourPointerCapacity];
extern std::int32_t last_pointer_event;
extern KeyboardContext keyboard_events[kBehaviourKeyboardCapacity];
extern std::int32_t last_keyboard_event;
extern CursorPosCallback cursor_pos_request_cb;
extern void* cursor_pos_request_data;
// Set by BHVR_SetAsynchronousACK on the caller's thread, read and cleared on the drawing thread.
extern std::atomic<std::uint8_t> BHVR_AsynchronousACK;

void BHVR_Reset();
void BHVR_Step();
void BHVR_SetAsynchronousACK();
void BHVR_Pointer(PointerContext* context);
void BHVR_Keyboard(KeyboardContext* context);
void BHVR_CursorPosRequest(CursorPosCallback callback, void* user);

// Where a query that finds no pointer copy puts the pointer: far outside the panel, so that no
// widget sees it inside its area.
inline constexpr float kPointerNowhere = -1.0e6f;

// Pointer copy `id` (-1: the first one). Outputs may be null.
void HARROW_PANEL(locate)(std::int32_t id, float* x, float* y);
void HARROW_PANEL(pointer)(std::int32_t id, std::uint8_t* pressed, std::uint8_t* released,
                           std::uint32_t* button, float* x, float* y, std::uint32_t* modifiers);
void HARROW_PANEL(keyboard)(std::int32_t id, std::uint8_t* pressed, std::uint8_t* released,
                            std::uint32_t* key, std::uint32_t* modifiers);
void HARROW_PANEL(cursor)(std::uint32_t pointerId, float x, float y);

void ToggleButton_init(ToggleButton_memory* memory);
void ToggleButton_reset(ToggleButton_memory* memory);
void ToggleButton(const ToggleButton_inputs* inputs, ToggleButton_memory* memory);
void wrapper_ToggleButton(std::uint32_t behaviour, std::uint8_t pointerInside, std::uint8_t pressed,
                          std::uint8_t released, std::uint32_t button, std::uint8_t initialState,
                          std::uint8_t forceInitialState, std::uint8_t* clicked, std::uint8_t* state,
                          ToggleButton_memory* memory);
void wrapper_ToggleButton_reset(ToggleButton_memory* memory);

void InfiniteKnob_init(InfiniteKnob_memory* memory);
void InfiniteKnob_reset(InfiniteKnob_memory* memory);
void InfiniteKnob(const InfiniteKnob_inputs* inputs, InfiniteKnob_memory* memory);
void wrapper_InfiniteKnob(std::uint8_t enabled, std::uint8_t pressed, std::uint8_t released,
                          std::uint8_t hovered, float angle, float valuePerTurn, std::uint32_t* displayState,
                          std::uint32_t* grabState, float* knobAngle, float* value,
                          InfiniteKnob_memory* memory);
void wrapper_InfiniteKnob_reset(InfiniteKnob_memory* memory);

}  // extern "C"

// NOLINTEND(readability-identifier-naming)
#endif
