// The web server (Boost.Beast) on loopback: the round trip of a small message and of a 100 KiB
// binary message, each answer published by the input callback as the panel's frames will be.

#include "web_server.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "web_bench_client.h"

namespace {

using namespace harrow::serve;
using harrow::bench::kLargeReply;
using harrow::bench::kSmallReply;

void bm_web_server_round_trip(benchmark::State& state) {
  const Frame small = std::make_shared<const std::vector<std::uint8_t>>(kSmallReply, 1);
  const Frame large = std::make_shared<const std::vector<std::uint8_t>>(kLargeReply, 2);
  WebServer* server = nullptr;
  WebServerOptions options;
  options.on_input = [&](const InputMessage& m) { server->publish(m.x == 0 ? small : large); };
  auto started = WebServer::start(std::move(options));
  if (!started.server) {
    state.SkipWithError(started.error.c_str());
    return;
  }
  server = started.server.get();
  harrow::bench::WebBenchClient client(server->port(), "/ws");
  harrow::bench::measure_round_trips(state, client);
}
BENCHMARK(bm_web_server_round_trip)->ArgName("large")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
