// The behaviour operators of the toggle button and the endless knob, one step per frame in
// which their widget is drawn, and their wrappers.

#include "harrow/panel/behaviours.h"

namespace {

// Clockwise angle from the top (90 degrees) to `o`, 0 ... 360.
float clockwise_from_top(float o) { return o <= 90.0f ? 90.0f - o : 450.0f - o; }

}  // namespace

extern "C" {

// state starts at 1 but is only visible before the first step, because loadInitial makes that step
// load initialState instead.
void ToggleButton_init(ToggleButton_memory* memory) {
  if (memory == nullptr)
    return;
  memory->clicked = 1;
  memory->state = 1;
  memory->firstCycle = 1;
  memory->loadInitial = 1;
  memory->firstArm = 1;
  memory->previousReleased = 1;
  memory->armed = 1;
#if !HARROW_PLUGIN_BUILD
  memory->previousPressed = 1;
#endif
}

// clicked and state are left as they are. The next step reloads state from initialState and
// ignores the press, because firstCycle is set again.
void ToggleButton_reset(ToggleButton_memory* memory) {
  if (memory == nullptr)
    return;
  memory->firstCycle = 1;
  memory->loadInitial = 1;
  memory->firstArm = 1;
}

void ToggleButton(const ToggleButton_inputs* in, ToggleButton_memory* m) {
  if (in == nullptr || m == nullptr)
    return;
  // The press: an edge in the program's operator, the pressed flag itself in the plug-in's.
  bool held_click = false;
  bool press = false;
  if (m->firstCycle) {
    m->firstCycle = 0;
  } else {
    // On the first step both held_click and press stay false, so a button that is already down
    // when the panel starts does not click.
    held_click = m->clicked != 0;
#if HARROW_PLUGIN_BUILD
    press = in->pressed != 0;
#else
    press = in->pressed && !m->previousPressed;
#endif
  }
  const bool left_or_none = in->button <= 1;
  bool click;
  if (in->behaviour == 2) {
    // With behaviour 2 a press inside arms the button, and it stays armed until a step after the
    // one in which released was set. For example, step 1 presses inside (armed), step 2 holds
    // (carried), step 3 releases inside (click, state toggles), and step 4 sees previousReleased
    // and disarms. Every other behaviour clicks on the press itself.
    const bool carried = m->firstArm ? false : (m->armed && !m->previousReleased);
    m->armed = ((press && left_or_none && in->pointerInside) || carried) ? 1 : 0;
    m->previousReleased = in->released;
    m->firstArm = 0;
    click = in->released && in->pointerInside && m->armed;
  } else {
    click = press && left_or_none && in->pointerInside;
  }
  // A click stays visible until a draw request has acknowledged it.
  m->clicked = ((held_click && BHVR_AsynchronousACK.load(std::memory_order_acquire) == 0) || click) ? 1 : 0;
  std::uint8_t base;
  // With forceInitialState set, every step computes initialState xor click, so the state never
  // builds up.
  if (in->forceInitialState || m->loadInitial) {
    m->loadInitial = 0;
    base = in->initialState ? 1 : 0;
  } else {
    base = m->state;
  }
  m->state = static_cast<std::uint8_t>(base ^ (click ? 1 : 0));
#if !HARROW_PLUGIN_BUILD
  m->previousPressed = in->pressed;
#endif
}

// A null memory leaves the outputs unwritten, and null output pointers are skipped.
void wrapper_ToggleButton(std::uint32_t behaviour, std::uint8_t pointer_inside, std::uint8_t pressed,
                          std::uint8_t released, std::uint32_t button, std::uint8_t initial_state,
                          std::uint8_t force_initial_state, std::uint8_t* clicked, std::uint8_t* state,
                          ToggleButton_memory* memory) {
  if (memory == nullptr)
    return;
  const ToggleButton_inputs inputs{behaviour,     pointer_inside,     pressed, released, button,
                                   initial_state, force_initial_state};
  ToggleButton(&inputs, memory);
  if (clicked != nullptr)
    *clicked = memory->clicked;
  if (state != nullptr)
    *state = memory->state;
}

void wrapper_ToggleButton_reset(ToggleButton_memory* memory) { ToggleButton_reset(memory); }

// Value-initialisation zeroes value, turns and angles before the start flags are raised.
void InfiniteKnob_init(InfiniteKnob_memory* memory) {
  if (memory == nullptr)
    return;
  *memory = InfiniteKnob_memory{};
  memory->firstCycle = 1;
  memory->loadDefaults = 1;
  memory->grabStart = 1;
#if HARROW_PLUGIN_BUILD
  memory->previousPressed = 1;
#endif
}

// value and turns stay in memory, but loadDefaults makes the next step use angle 90, zero turns
// and value 0.
void InfiniteKnob_reset(InfiniteKnob_memory* memory) {
  if (memory == nullptr)
    return;
  memory->firstCycle = 1;
  memory->loadDefaults = 1;
  memory->grabStart = 1;
}

void InfiniteKnob(const InfiniteKnob_inputs* in, InfiniteKnob_memory* m) {
  if (in == nullptr || m == nullptr)
    return;
  bool grabbing = false;
  if (in->enabled) {
    // Once grabbed, the knob keeps the grab until released, however far the pointer moves.
    const bool free_to_grab = m->firstCycle || m->grabbed == 0;
    bool starts = false;
    if (free_to_grab) {
#if HARROW_PLUGIN_BUILD
      // The newer operator grabs on a hover after a cycle with the button down, never while it
      // still loads its defaults.
      starts = in->hovered && m->previousPressed && !m->loadDefaults;
#else
      starts = in->hovered && in->pressed;
#endif
      grabbing = starts;
    } else {
      grabbing = !in->released;
    }
    // grabState 2 means grabbing, and displayState 2 means grabbing or hovered.
    m->grabState = grabbing ? 2 : 1;
    m->displayState = (grabbing || in->hovered) ? 2 : 1;
    if (starts)
      m->grabStart = 1;
  } else {
    m->displayState = 1;
    // While disabled, grabState returns to 1 only on a step that loads defaults.
    if (m->loadDefaults)
      m->grabState = 1;
  }
#if HARROW_PLUGIN_BUILD
  m->previousPressed = in->pressed;
#endif

  float previous;
  std::int32_t turns;
  float value;
  float knob_angle;
  if (m->loadDefaults) {
    m->loadDefaults = 0;
    previous = 90.0f;
    turns = 0;
    value = 0.0f;
    knob_angle = 90.0f;
  } else {
    previous = m->savedAngle;
    turns = m->savedTurns;
    value = m->value;
    knob_angle = m->knobAngle;
  }

  if (!in->enabled || !grabbing) {
    m->knobAngle = knob_angle;
    m->value = value;
    m->savedTurns = turns;
    m->savedAngle = previous;
    // A disabled knob returns before firstCycle is cleared and before grabbed is reset.
    if (!in->enabled)
      return;
    m->grabbed = 0;
  } else {
    // The first step of a grab continues from the saved angle and turns, and later steps continue
    // from the last step.
    if (m->grabStart) {
      m->grabStart = 0;
      previous = m->savedAngle;
      turns = m->savedTurns;
    } else {
      previous = m->lastAngle;
      turns = m->turns;
    }
    const float o = in->angle;
    m->lastAngle = o;
    m->knobAngle = o;
    // One turn more or less each time the pointer crosses the top.
    if (o > 90.0f && o <= 180.0f && previous > 0.0f && previous <= 90.0f) {
      turns -= 1;
    } else if (o > 0.0f && o <= 90.0f && previous > 90.0f && previous <= 180.0f) {
      turns += 1;
    }
    m->turns = turns;
    m->value =
        clockwise_from_top(o) * in->valuePerTurn / 360.0f + in->valuePerTurn * static_cast<float>(turns);
    m->savedTurns = turns;
    m->savedAngle = o;
    m->grabbed = 1;
  }
  // This is reached only when the knob is enabled.
  m->firstCycle = 0;
}

void wrapper_InfiniteKnob(std::uint8_t enabled, std::uint8_t pressed, std::uint8_t released,
                          std::uint8_t hovered, float angle, float value_per_turn,
                          std::uint32_t* display_state, std::uint32_t* grab_state, float* knob_angle,
                          float* value, InfiniteKnob_memory* memory) {
  if (memory == nullptr)
    return;
  // The call fills the inputs in the order enabled, pressed, released, hovered, angle, then value
  // per turn.
  const InfiniteKnob_inputs inputs{enabled, pressed, released, hovered, angle, value_per_turn};
  InfiniteKnob(&inputs, memory);
  if (display_state != nullptr)
    *display_state = memory->displayState;
  if (grab_state != nullptr)
    *grab_state = memory->grabState;
  if (knob_angle != nullptr)
    *knob_angle = memory->knobAngle;
  if (value != nullptr)
    *value = memory->value;
}

void wrapper_InfiniteKnob_reset(InfiniteKnob_memory* memory) { InfiniteKnob_reset(memory); }

}  // extern "C"
