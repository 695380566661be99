// The same round trips as web_server_bench against CivetWeb, which the web server could have been
// built on, as a minimal WebSocket answering server. Built only where CivetWeb is installed
// (libcivetweb-dev): the project does not need it, this keeps the comparison repeatable.

#include <benchmark/benchmark.h>
#include <civetweb.h>

#include <string_view>
#include <vector>

#include "web_bench_client.h"

namespace {

using harrow::bench::kLargeReply;
using harrow::bench::kSmallReply;

std::size_t reply_size(const char* data, std::size_t size) {
  return std::string_view(data, size) == harrow::bench::kAskLarge ? kLargeReply : kSmallReply;
}

// CivetWeb: a thread per connection; the data handler answers on the connection's thread.
int civet_data(mg_connection* conn, int /*bits*/, char* data, std::size_t size, void* /*cb*/) {
  static const std::vector<char> reply(kLargeReply, 3);
  mg_websocket_write(conn, MG_WEBSOCKET_OPCODE_BINARY, reply.data(), reply_size(data, size));
  return 1;
}

void bm_civetweb_round_trip(benchmark::State& state) {
  mg_init_library(0);
  const char* config[] = {"listening_ports", "127.0.0.1:0", "num_threads", "4",
                          // Without it a small answer waits for the delayed ACK (about 40 ms).
                          "tcp_nodelay", "1", nullptr};
  mg_context* context = mg_start(nullptr, nullptr, config);
  if (context == nullptr) {
    state.SkipWithError("mg_start failed");
    return;
  }
  mg_set_websocket_handler(context, "/ws", nullptr, nullptr, civet_data, nullptr, nullptr);
  mg_server_port port{};
  mg_get_server_ports(context, 1, &port);
  {
    harrow::bench::WebBenchClient client(static_cast<std::uint16_t>(port.port), "/ws");
    harrow::bench::measure_round_trips(state, client);
  }
  mg_stop(context);
  mg_exit_library();
}
BENCHMARK(bm_civetweb_round_trip)->ArgName("large")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
