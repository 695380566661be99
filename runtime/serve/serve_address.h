#ifndef HARROW_RUNTIME_SERVE_SERVE_ADDRESS_H
#define HARROW_RUNTIME_SERVE_SERVE_ADDRESS_H

// Where a panel is served, as a user writes it: `PORT`, `HOST:PORT` or `[IPV6]:PORT`. HOST is an
// IP address or `localhost` (checked when the server binds); without one the panel is served on
// loopback only. PORT is 0..65535, 0 for a free port.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace harrow::serve {

inline constexpr const char* kDefaultServeHost = "127.0.0.1";

struct ServeAddress {
  std::string host = kDefaultServeHost;
  std::uint16_t port = 0;
};

// The address, or why the text is not one (a sentence to follow "cannot serve the panel: ").
std::variant<ServeAddress, std::string> parse_serve_address(std::string_view text);

}  // namespace harrow::serve

#endif
