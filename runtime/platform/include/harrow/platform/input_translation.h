#ifndef HARROW_PLATFORM_INPUT_TRANSLATION_H
#define HARROW_PLATFORM_INPUT_TRANSLATION_H

// X input in the runtime's terms, as pure functions: buttons, modifier state and keysyms.

#include <cstdint>

namespace harrow::platform {

struct ButtonTranslation {
  enum class Kind { kNone, kButton, kWheel };
  Kind kind = Kind::kNone;
  std::uint32_t button = 0;      // 1 left, 2 right, 3 middle
  std::int32_t wheel_delta = 0;  // positive: away from the user
};

// X's buttons 1, 2, 3 are left, middle, right (the panel's 1, 3, 2); 4 and 5 are the wheel.
ButtonTranslation translate_x_button(unsigned x_button);

// X modifier state (ShiftMask, ControlMask) to the runtime's bits (Shift 1, Control 2).
std::uint32_t translate_x_modifiers(unsigned x_state);

struct KeyTranslation {
  std::uint32_t special_key = 0;  // 65537.. for F1..F12, page and arrow keys, Insert, Delete
  std::uint32_t character = 0;    // character code 1..0xFFFF, or 0
};

// A keysym (with the X modifier state) as the panel receives it: a special key, or the
// character it types. Return, BackSpace, Tab and Escape type 13, 8, 9 and 27; Control with a
// letter types 1..26; characters beyond 0xFFFF are dropped.
KeyTranslation translate_keysym(std::uint32_t keysym, unsigned x_state);

}  // namespace harrow::platform

#endif
