/*
 * Reads and writes the one-line text form of pointer events. parse_input_message picks the verb,
 * then pulls three numbers in order with take_number, each step running only if the one before
 * succeeded, and checks their ranges. format_input_message writes the same words back.
 */
#include "input_messages.h"

#include <charconv>
#include <system_error>

namespace harrow::serve {
namespace {

// Reads a decimal integer from the front of `text` and the one space after it, unless it is the
// last word. No sign but '-', no leading zeros (one spelling per value), at most 6 digits.
std::optional<long> take_number(std::string_view& text, bool last) {
  const std::size_t end = text.find(' ');
  const std::string_view word = text.substr(0, end);
  // The word must be followed by a space exactly when it is not the last one. So a missing word
  // and trailing text both fail: "down 1 2" lacks its third word, and "down 1 2 3 " has an empty
  // fourth.
  if (last != (end == std::string_view::npos)) {
    return std::nullopt;
  }
  const std::string_view digits = word.starts_with('-') ? word.substr(1) : word;
  // Six digits cap the magnitude at 999999, well inside long. "-0" is refused so that zero has one
  // spelling. from_chars is then given the whole word, sign included.
  if (digits.empty() || digits.size() > 6 || (digits.size() > 1 && digits.front() == '0') ||
      (word.starts_with('-') && digits == "0")) {
    return std::nullopt;
  }
  long value = 0;
  const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc{} || ptr != word.data() + word.size()) {
    return std::nullopt;
  }
  text = last ? std::string_view{} : text.substr(end + 1);
  return value;
}

}  // namespace

std::optional<InputMessage> parse_input_message(std::string_view text) {
  if (text == "leave") {
    return InputMessage{};
  }
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view verb = text.substr(0, space);
  InputMessage message;
  // The third number's ceiling depends on the verb: "down 5 5 5" fails, while "move 5 5 5" passes.
  unsigned limit = kMaxButton;
  if (verb == "down") {
    message.action = PointerAction::kDown;
  } else if (verb == "up") {
    message.action = PointerAction::kUp;
  } else if (verb == "move") {
    message.action = PointerAction::kMove;
    limit = kMaxButtonMask;
  } else {
    return std::nullopt;
  }
  std::string_view rest = text.substr(space + 1);
  const auto x = take_number(rest, false);
  const auto y = x ? take_number(rest, false) : std::nullopt;
  const auto buttons = y ? take_number(rest, true) : std::nullopt;
  if (!buttons || *x < -kCoordinateLimit || *x > kCoordinateLimit || *y < -kCoordinateLimit ||
      *y > kCoordinateLimit || *buttons < 0 || *buttons > static_cast<long>(limit)) {
    return std::nullopt;
  }
  message.x = static_cast<int>(*x);
  message.y = static_cast<int>(*y);
  message.buttons = static_cast<unsigned>(*buttons);
  return message;
}

std::string format_input_message(const InputMessage& message) {
  const char* verb = "leave";
  switch (message.action) {
    case PointerAction::kDown:
      verb = "down";
      break;
    case PointerAction::kMove:
      verb = "move";
      break;
    case PointerAction::kUp:
      verb = "up";
      break;
    case PointerAction::kLeave:
      return verb;
  }
  // std::to_string writes a leading '-' and no leading zeros, which is the same spelling
  // take_number accepts.
  return std::string(verb) + ' ' + std::to_string(message.x) + ' ' + std::to_string(message.y) + ' ' +
         std::to_string(message.buttons);
}

}  // namespace harrow::serve
