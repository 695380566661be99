// A viewer that counts: connects to a served panel's socket (the page's address, as printed),
// reads frame updates until the server closes the connection, and prints how many came, their
// bytes, and the bytes per second between the first and the last. served_latency.py runs it
// beside `make run`'s sweep.
//
//   update_counter URL

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
// Before Asio: Boost 1.74's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

int main(int argc, char** argv) {
  const std::string url = argc == 2 ? argv[1] : "";
  const std::string prefix = "http://127.0.0.1:";
  if (url.rfind(prefix, 0) != 0) {
    std::fprintf(stderr, "usage: %s http://127.0.0.1:PORT/\n", argv[0]);
    return 2;
  }
  const auto port = static_cast<unsigned short>(std::atoi(url.c_str() + prefix.size()));
  boost::asio::io_context io;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws(io);
  boost::system::error_code ec;
  ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
  if (!ec) {
    ws.handshake("127.0.0.1:" + std::to_string(port), "/ws", ec);
  }
  if (ec) {
    std::fprintf(stderr, "cannot connect to %s: %s\n", url.c_str(), ec.message().c_str());
    return 1;
  }
  std::printf("connected\n");
  std::fflush(stdout);
  using Clock = std::chrono::steady_clock;
  Clock::time_point first;
  Clock::time_point last;
  unsigned long long updates = 0;
  unsigned long long bytes = 0;
  boost::beast::flat_buffer buffer;
  while (!ec) {
    buffer.clear();
    ws.read(buffer, ec);
    if (!ec) {
      last = Clock::now();
      first = updates == 0 ? last : first;
      ++updates;
      bytes += buffer.size();
    }
  }
  const double seconds = std::chrono::duration<double>(last - first).count();
  std::printf("%llu updates, %llu bytes, %.0f bytes per second over %.1f s\n", updates, bytes,
              seconds > 0 ? static_cast<double>(bytes) / seconds : 0.0, seconds);
  return 0;
}
