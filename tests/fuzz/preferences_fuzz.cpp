// The preferences reader on arbitrary file contents: whatever the file holds, the window's
// placement read from it is the fallback or four values in their limits, the state is 0..3, and
// a value set in the file is the value read back, with every other section left as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "preferences.h"
#include "window_geometry.h"

namespace {

using harrow::fuzzing::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harrow::runtime;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto position = ini_get(text, "Window", "Position");
  const Placement p = parse_position(position.value_or(""), 768, 400);
  const bool fallback = p.x == 50 && p.y == 50 && p.width == 768 && p.height == 400;
  require(fallback ||
          (p.x > 0 && p.y > 0 && p.width > 0 && p.height > 0 && p.width <= 4096 && p.height <= 4096));
  if (const auto state = ini_get(text, "Window", "State")) {
    if (const auto s = parse_state(*state)) {
      require(*s >= 0 && *s <= 3);
    }
  }

  // What the runtime writes is what it reads next time, and a second write changes nothing more.
  const std::string placement = format_position({120, 80, 384, 200});
  const std::string once = ini_set(text, "Window", "Position", placement);
  require(ini_get(once, "Window", "Position") == placement);
  const std::string twice = ini_set(once, "Window", "Position", placement);
  require(twice == once);
  const std::string with_state = ini_set(once, "Window", "State", "2");
  require(ini_get(with_state, "Window", "State") == std::string("2"));
  require(ini_get(with_state, "Window", "Position") == placement);
  // Another section's value is untouched by writes to [Window].
  const auto other = ini_get(text, "Other", "keep");
  require(ini_get(with_state, "Other", "keep") == other);
  return 0;
}
