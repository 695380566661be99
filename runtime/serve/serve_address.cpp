/*
 * Splits a user's serve address into host and port, or returns a sentence saying why it cannot. A
 * bracketed host ends at ']' and must be followed by ':'. A plain host ends at its only colon.
 * With no colon, the whole text is the port and the host keeps its default.
 */
#include "serve_address.h"

#include <charconv>

namespace harrow::serve {

namespace {

bool parse_port(std::string_view text, std::uint16_t& port) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Digits only: from_chars takes no sign or space, and the port fits 16 bits.
  if (text.empty() || ec != std::errc() || ptr != end || value > 65535) {
    return false;
  }
  port = static_cast<std::uint16_t>(value);
  return true;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

std::variant<ServeAddress, std::string> parse_serve_address(std::string_view text) {
  const std::string expected = "the address is [HOST:]PORT (a port 0..65535, 0 for a free one), not ";
  ServeAddress address;
  std::string_view port_text = text;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    // Empty brackets (close == 1) fail, as does anything but ':' right after ']'. "[::1]:8080"
    // gives host "::1" and port text "8080".
    if (close == std::string_view::npos || close == 1 || text.substr(close + 1, 1) != ":") {
      return expected + quoted(text);
    }
    address.host = std::string(text.substr(1, close - 1));
    port_text = text.substr(close + 2);
  } else if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    // One colon only: an IPv6 address goes in brackets, so its port cannot be mistaken.
    if (colon == 0 || text.find(':', colon + 1) != std::string_view::npos) {
      return expected + quoted(text) + " (an IPv6 address is written in brackets: [::1]:8080)";
    }
    address.host = std::string(text.substr(0, colon));
    port_text = text.substr(colon + 1);
  }
  // Empty port text, as in "host:", fails here too.
  if (!parse_port(port_text, address.port)) {
    return expected + quoted(text);
  }
  return address;
}

}  // namespace harrow::serve
