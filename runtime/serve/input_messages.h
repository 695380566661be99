#ifndef HARROW_RUNTIME_SERVE_INPUT_MESSAGES_H
#define HARROW_RUNTIME_SERVE_INPUT_MESSAGES_H

// The pointer events a browser sends over the WebSocket, one text message each:
//   down X Y BUTTON    a button pressed (BUTTON 0..4, the DOM's button numbers)
//   move X Y BUTTONS   the pointer moved (BUTTONS 0..31, the DOM's bit mask of held buttons)
//   up X Y BUTTON      a button released
//   leave              the pointer left the canvas
// X and Y are panel pixels, whole numbers that may lie outside the panel while a drag holds the
// pointer (-65536..65536). Words are separated by one space; nothing else is accepted, so the
// reader needs no JSON and a message has one spelling.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harrow::serve {

enum class PointerAction : std::uint8_t { kDown, kMove, kUp, kLeave };

struct InputMessage {
  PointerAction action = PointerAction::kLeave;
  int x = 0;
  int y = 0;
  // The button for kDown and kUp, the mask of held buttons for kMove, 0 for kLeave.
  unsigned buttons = 0;

  friend bool operator==(const InputMessage&, const InputMessage&) = default;
};

inline constexpr int kCoordinateLimit = 65536;
inline constexpr unsigned kMaxButton = 4;
inline constexpr unsigned kMaxButtonMask = 31;

// Total: any byte string gives a message or nothing.
std::optional<InputMessage> parse_input_message(std::string_view text);

// The one spelling parse_input_message reads back as the same message.
std::string format_input_message(const InputMessage& message);

}  // namespace harrow::serve

#endif
