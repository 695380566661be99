#ifndef HARROW_BENCH_RUNTIME_WEB_BENCH_CLIENT_H
#define HARROW_BENCH_RUNTIME_WEB_BENCH_CLIENT_H

// One WebSocket client (Boost.Beast, blocking) for every server measured, so the figures differ
// by the server only. A server under test answers the text message "down 0 0 0" with a binary
// message of kSmallReply bytes and "down 1 0 0" with one of kLargeReply bytes.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
// Before Asio: Boost 1.74's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace harrow::bench {

inline constexpr std::size_t kSmallReply = 16;
inline constexpr std::size_t kLargeReply = 100 * 1024;
inline constexpr const char* kAskSmall = "down 0 0 0";
inline constexpr const char* kAskLarge = "down 1 0 0";

class WebBenchClient {
 public:
  WebBenchClient(std::uint16_t port, const std::string& target) {
    namespace asio = boost::asio;
    ws_.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    ws_.next_layer().set_option(asio::ip::tcp::no_delay(true));
    ws_.handshake("127.0.0.1:" + std::to_string(port), target);
    ws_.text(true);
  }

  // Sends the question, reads the reply: the round trip the measurement times.
  std::size_t ask(const char* question) {
    ws_.write(boost::asio::buffer(std::string(question)));
    buffer_.clear();
    ws_.read(buffer_);
    return buffer_.size();
  }

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_{io_};
  boost::beast::flat_buffer buffer_;
};

// The two figures of a server: a small message's round trip and a 100 KiB message's. `slack`:
// how far a reply's size may be from the expected one (harrow's server sends frame updates, whose
// size is the encoder's).
inline void measure_round_trips(benchmark::State& state, WebBenchClient& client, std::size_t slack = 0) {
  const bool large = state.range(0) != 0;
  const std::size_t expected = large ? kLargeReply : kSmallReply;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::size_t got = client.ask(large ? kAskLarge : kAskSmall);
    if (got + slack < expected || got > expected + slack) {
      state.SkipWithError(("wrong reply size " + std::to_string(got)).c_str());
      return;
    }
    bytes += got;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

}  // namespace harrow::bench

#endif
