#ifndef HARROW_TESTS_RUNTIME_SERVE_VIEWER_CLIENT_H
#define HARROW_TESTS_RUNTIME_SERVE_VIEWER_CLIENT_H

// The client side of a served panel for the tests: HTTP requests and a viewer's WebSocket, on
// Boost.Beast's client side, blocking, one per test thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace harrow::serve {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using Tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

struct Reply {
  unsigned status = 0;
  std::string body;
};

inline Reply http_get(std::uint16_t port, const std::string& target) {
  asio::io_context io;
  Tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  http::request<http::empty_body> request(http::verb::get, target, 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  http::write(socket, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(socket, buffer, response);
  return {response.result_int(), response.body()};
}

// The status of a WebSocket upgrade request (101 when the server would open the viewer): a
// refused handshake leaves the client library's response empty, so the request is sent as HTTP.
inline unsigned upgrade_status(std::uint16_t port, const std::string& target, const std::string& origin) {
  asio::io_context io;
  Tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  http::request<http::empty_body> request(http::verb::get, target, 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(http::field::connection, "Upgrade");
  request.set(http::field::upgrade, "websocket");
  request.set(http::field::sec_websocket_version, "13");
  request.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  if (!origin.empty()) {
    request.set(http::field::origin, origin);
  }
  http::write(socket, request);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.skip(true);  // a 101 has no body; a refusal's body is not needed
  ErrorCode ec;
  http::read_header(socket, buffer, parser, ec);
  return ec ? 0 : parser.get().result_int();
}

// Why the loopback port cannot be bound again (empty once it is free): a stopped server's port.
inline std::string bind_error(std::uint16_t port) {
  asio::io_context io;
  Tcp::acceptor again(io);
  const Tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  again.open(endpoint.protocol());
  again.set_option(asio::socket_base::reuse_address(true));
  ErrorCode ec;
  again.bind(endpoint, ec);
  return ec ? ec.message() : std::string();
}

// A viewer: the WebSocket of a browser, or of a client that sends no Origin.
class Viewer {
 public:
  explicit Viewer(std::uint16_t port) : port_(port) {}

  // 101 when the viewer is open, 0 when the handshake failed.
  unsigned open(const std::string& target = "/ws", const std::string& origin = "") {
    ws_.next_layer().connect({asio::ip::make_address("127.0.0.1"), port_});
    ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& request) {
      if (!origin.empty()) {
        request.set(http::field::origin, origin);
      }
    }));
    websocket::response_type response;
    ErrorCode ec;
    ws_.handshake(response, "127.0.0.1:" + std::to_string(port_), target, ec);
    return ec ? 0 : response.result_int();
  }

  // The next binary message, or nothing when the server closed the connection.
  std::optional<std::vector<std::uint8_t>> read() {
    beast::flat_buffer buffer;
    ErrorCode ec;
    ws_.read(buffer, ec);
    if (ec) {
      return std::nullopt;
    }
    EXPECT_TRUE(ws_.got_binary());
    const auto data = buffer.cdata();
    const auto* bytes = static_cast<const std::uint8_t*>(data.data());
    return std::vector<std::uint8_t>(bytes, bytes + data.size());
  }

  // Reads until the server's close frame; its code and reason.
  websocket::close_reason read_close() {
    while (read()) {
    }
    return ws_.reason();
  }

  void send_text(const std::string& text) {
    ws_.text(true);
    ws_.write(asio::buffer(text));
  }

  // One text message in frames of `piece` bytes (the last may be shorter).
  void send_text_in_fragments(const std::string& text, std::size_t piece) {
    ws_.text(true);
    for (std::size_t at = 0; at < text.size(); at += piece) {
      const bool last = at + piece >= text.size();
      ws_.write_some(last, asio::buffer(text.data() + at, std::min(piece, text.size() - at)));
    }
  }

  void send_binary(const std::vector<std::uint8_t>& bytes) {
    ws_.binary(true);
    ws_.write(asio::buffer(bytes));
  }

  void close() { ws_.close(websocket::close_code::normal); }

 private:
  std::uint16_t port_;
  asio::io_context io_;
  websocket::stream<Tcp::socket> ws_{io_};
};

}  // namespace harrow::serve

#endif
