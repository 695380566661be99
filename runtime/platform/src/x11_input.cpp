// X buttons, modifiers and keysyms in the runtime's terms.

#include <X11/X.h>
#include <X11/keysym.h>

#include <array>
#include <utility>

#include "harrow/platform/input_translation.h"
#include "harrow/platform/window_host.h"

namespace harrow::platform {
namespace {

// Main and keypad navigation keysyms map to the same key codes. KP_Begin and Clear map to 0, so
// translate_keysym returns an empty translation for them instead of trying them as characters.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 22> kSpecialKeys = {{
    {XK_Prior, kKeyPageUp},   {XK_Next, kKeyPageDown}, {XK_End, kKeyEnd},          {XK_Home, kKeyHome},
    {XK_Left, kKeyLeft},      {XK_Up, kKeyUp},         {XK_Right, kKeyRight},      {XK_Down, kKeyDown},
    {XK_Insert, kKeyInsert},  {XK_Delete, kKeyDelete}, {XK_KP_Prior, kKeyPageUp},  {XK_KP_Next, kKeyPageDown},
    {XK_KP_End, kKeyEnd},     {XK_KP_Home, kKeyHome},  {XK_KP_Left, kKeyLeft},     {XK_KP_Up, kKeyUp},
    {XK_KP_Right, kKeyRight}, {XK_KP_Down, kKeyDown},  {XK_KP_Insert, kKeyInsert}, {XK_KP_Delete, kKeyDelete},
    {XK_KP_Begin, 0},         {XK_Clear, 0},
}};

// Keysyms outside the Latin-1 and Unicode ranges that still stand for characters. Return and Enter
// give 13, BackSpace 8, the three Tab keysyms 9, and Escape 27.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 10> kControlCharacters = {{
    {XK_Return, 13},
    {XK_KP_Enter, 13},
    {XK_BackSpace, 8},
    {XK_Tab, 9},
    {XK_ISO_Left_Tab, 9},
    {XK_KP_Tab, 9},
    {XK_Escape, 27},
    {XK_Linefeed, 10},
    {XK_KP_Space, ' '},
    {XK_KP_Equal, '='},
}};

// Tries, in order, the Latin-1 ranges, Unicode keysyms, keypad digits, keypad operators and the
// Euro sign, then the control-character table. It returns 0 when none matches.
std::uint32_t keysym_character(std::uint32_t keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) {
    return keysym;  // Latin-1 keysyms are their character codes
  }
  // Unicode keysyms carry the code point in the low 24 bits, for example 0x010020AC gives 0x20AC.
  if ((keysym & 0xff000000u) == 0x01000000u) {
    return keysym & 0x00ffffffu;  // Unicode keysyms
  }
  // For example, XK_KP_7 gives '0' + 7, which is '7'.
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
    return '0' + (keysym - XK_KP_0);
  }
  switch (keysym) {
    case XK_KP_Multiply:
      return '*';
    case XK_KP_Add:
      return '+';
    case XK_KP_Separator:
      return ',';
    case XK_KP_Subtract:
      return '-';
    case XK_KP_Decimal:
      return '.';
    case XK_KP_Divide:
      return '/';
    case XK_EuroSign:
      return 0x20ac;
    default:
      break;
  }
  for (const auto& [sym, code] : kControlCharacters) {
    if (sym == keysym) {
      return code;
    }
  }
  return 0;
}

}  // namespace

// X button 2 becomes runtime button 3 and X button 3 becomes button 2, while button 1 stays 1.
// Buttons 4 and 5 are one wheel step of +120 or -120. Any other button gives a default
// translation.
ButtonTranslation translate_x_button(unsigned x_button) {
  switch (x_button) {
    case Button1:
      return {ButtonTranslation::Kind::kButton, 1, 0};
    case Button2:
      return {ButtonTranslation::Kind::kButton, 3, 0};
    case Button3:
      return {ButtonTranslation::Kind::kButton, 2, 0};
    case Button4:
      return {ButtonTranslation::Kind::kWheel, 0, 120};
    case Button5:
      return {ButtonTranslation::Kind::kWheel, 0, -120};
    default:
      return {};
  }
}

// Only Shift and Control are passed on. Every other modifier bit is dropped.
std::uint32_t translate_x_modifiers(unsigned x_state) {
  return ((x_state & ShiftMask) != 0 ? kModifierShift : 0u) |
         ((x_state & ControlMask) != 0 ? kModifierControl : 0u);
}

// F1 to F12 and the special keys win before any character lookup. For example, XK_F3 gives kKeyF1
// + 2.
KeyTranslation translate_keysym(std::uint32_t keysym, unsigned x_state) {
  if (keysym >= XK_F1 && keysym <= XK_F12) {
    return {kKeyF1 + (keysym - XK_F1), 0};
  }
  for (const auto& [sym, code] : kSpecialKeys) {
    if (sym == keysym) {
      return {code, 0};
    }
  }
  std::uint32_t character = keysym_character(keysym);
  // With Control held, letters fold to control codes 1 to 26, so Ctrl+c gives 'c' - 'a' + 1 = 3.
  // Upper case folds the same way.
  if ((x_state & ControlMask) != 0) {
    if (character >= 'a' && character <= 'z') {
      character = character - 'a' + 1;
    } else if (character >= 'A' && character <= 'Z') {
      character = character - 'A' + 1;
    }
  }
  // No match, and any character above 0xFFFF, both give an empty translation.
  if (character == 0 || character > 0xFFFF) {
    return {};
  }
  return {0, character};
}

}  // namespace harrow::platform
