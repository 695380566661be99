// The address a panel is served on, as users write it.

#include "serve_address.h"

#include <gtest/gtest.h>

namespace harrow::serve {
namespace {

TEST(ServeAddress, ReadsEachFormAndRefusesTheRest) {
  struct Case {
    const char* text;
    const char* host;  // null: refused
    std::uint16_t port;
  };
  // Ports are plain digits from 0 to 65535, with no sign or spaces; the twenty-digit case goes
  // beyond the 64-bit range.
  const Case cases[] = {
      {"8080", "127.0.0.1", 8080},
      {"0", "127.0.0.1", 0},
      {"65535", "127.0.0.1", 65535},
      {"0.0.0.0:9000", "0.0.0.0", 9000},
      {"localhost:1", "localhost", 1},
      {"[::1]:8080", "::1", 8080},
      {"[::]:0", "::", 0},
      {"", nullptr, 0},
      {"65536", nullptr, 0},
      {"-1", nullptr, 0},
      {"+80", nullptr, 0},
      {" 80", nullptr, 0},
      {"80 ", nullptr, 0},
      {"http", nullptr, 0},
      {":80", nullptr, 0},
      {"host:", nullptr, 0},
      {"::1:80", nullptr, 0},
      {"[::1]80", nullptr, 0},
      {"[::1", nullptr, 0},
      {"[]:80", nullptr, 0},
      {"99999999999999999999", nullptr, 0},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_serve_address(c.text);
    if (c.host == nullptr) {
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << '"' << c.text << '"';
      // The refusal message must quote the input in double quotes, even when the input is empty.
      EXPECT_NE(std::get<std::string>(parsed).find(std::string("\"") + c.text + "\""), std::string::npos)
          << std::get<std::string>(parsed);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<ServeAddress>(parsed)) << '"' << c.text << '"';
    EXPECT_EQ(std::get<ServeAddress>(parsed).host, c.host) << c.text;
    EXPECT_EQ(std::get<ServeAddress>(parsed).port, c.port) << c.text;
  }
}

}  // namespace
}  // namespace harrow::serve
