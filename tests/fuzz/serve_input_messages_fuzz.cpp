// The reader of the browsers' input messages on arbitrary bytes: it returns (never reads past
// the input), what it accepts is in range, and an accepted message has exactly one spelling:
// written back, it is the input byte for byte.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_require.h"
#include "input_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harrow::serve;
  using harrow::fuzzing::require;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto message = parse_input_message(text);
  if (!message) {
    return 0;
  }
  require(message->x >= -kCoordinateLimit && message->x <= kCoordinateLimit);
  require(message->y >= -kCoordinateLimit && message->y <= kCoordinateLimit);
  switch (message->action) {
    case PointerAction::kDown:
    case PointerAction::kUp:
      require(message->buttons <= kMaxButton);
      break;
    case PointerAction::kMove:
      require(message->buttons <= kMaxButtonMask);
      break;
    case PointerAction::kLeave:
      require(message->x == 0 && message->y == 0 && message->buttons == 0);
      break;
  }
  require(format_input_message(*message) == text);
  return 0;
}
