// The reader of the browsers' input messages: each accepted spelling gives its message, and
// everything near it (other spacing, signs, zeros, out-of-range values, extra words) is refused.

#include "input_messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace harrow::serve {
namespace {

struct Case {
  std::string_view text;
  std::optional<InputMessage> expected;
};

constexpr auto kDown = PointerAction::kDown;
constexpr auto kMove = PointerAction::kMove;
constexpr auto kUp = PointerAction::kUp;

TEST(InputMessages, ReadsEachSpellingAndRefusesTheRest) {
  const Case cases[] = {
      {"leave", InputMessage{}},
      {"down 10 20 0", InputMessage{kDown, 10, 20, 0}},
      {"up 767 399 2", InputMessage{kUp, 767, 399, 2}},
      {"move -5 -65536 31", InputMessage{kMove, -5, -65536, 31}},
      {"move 65536 0 0", InputMessage{kMove, 65536, 0, 0}},
      {"down 0 0 4", InputMessage{kDown, 0, 0, 4}},
      // Buttons beyond the DOM's, masks beyond five buttons, coordinates out of range.
      {"down 0 0 5", std::nullopt},
      {"up 0 0 -1", std::nullopt},
      {"move 0 0 32", std::nullopt},
      {"move 65537 0 0", std::nullopt},
      {"move 0 -65537 0", std::nullopt},
      {"move 9999999 0 0", std::nullopt},
      // One spelling: no '+', no leading zeros, no "-0", single spaces, nothing after.
      {"down +1 0 0", std::nullopt},
      {"down 01 0 0", std::nullopt},
      {"down -0 0 0", std::nullopt},
      {"down  1 0 0", std::nullopt},
      {"down 1 0 0 ", std::nullopt},
      {" down 1 0 0", std::nullopt},
      {"down 1 0 0 0", std::nullopt},
      {"down 1 0", std::nullopt},
      {"down 1.5 0 0", std::nullopt},
      {"down 1 0 x", std::nullopt},
      {"down - 0 0", std::nullopt},
      {"leave ", std::nullopt},
      {"leave 1 2 3", std::nullopt},
      {"Down 1 2 0", std::nullopt},
      {"press 1 2 0", std::nullopt},
      {"", std::nullopt},
      {std::string_view("down 1\0 2 0", 11), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_input_message(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(InputMessages, WrittenMessagesReadBackTheSame) {
  const InputMessage messages[] = {{}, {kDown, -3, 400, 1}, {kMove, 65536, -65536, 31}, {kUp, 0, 0, 0}};
  for (const InputMessage& m : messages) {
    EXPECT_EQ(parse_input_message(format_input_message(m)), m) << format_input_message(m);
  }
}

}  // namespace
}  // namespace harrow::serve
