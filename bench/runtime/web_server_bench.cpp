// The web server (Boost.Beast) on loopback: the round trip of a small update and of one of about
// 100 KiB, each answer published by the input callback as the panel's frames are. The frames
// alternate between two pictures, so after the first round the updates come from the server's
// cache of recent updates and the figure is the transport's (the spike benchmarks' peers send
// messages of the same sizes).

#include "web_server.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "web_bench_client.h"

namespace {

using namespace harrow::serve;
using harrow::bench::kLargeReply;

// Two frames of noise whose update from one to the other is about `bytes` long (all of the frame
// changes, and noise does not compress), or, with bytes 0, differ in one pixel.
std::array<Picture, 2> alternating_pictures(std::size_t bytes) {
  const auto side = static_cast<std::int32_t>(bytes == 0 ? 64 : std::sqrt(static_cast<double>(bytes) / 4.0));
  std::array<Picture, 2> pictures;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    auto picture = std::make_shared<PanelPicture>();
    picture->width = side;
    picture->height = side;
    picture->counter = i;
    picture->bgra.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
    for (std::uint8_t& byte : picture->bgra) {
      state = state * 1664525u + 1013904223u;
      byte = bytes == 0 ? 7 : static_cast<std::uint8_t>(state >> 24);
    }
    picture->bgra[0] = static_cast<std::uint8_t>(i);
    pictures[i] = std::move(picture);
  }
  return pictures;
}

void bm_web_server_round_trip(benchmark::State& state) {
  const auto small = alternating_pictures(0);
  const auto large = alternating_pictures(kLargeReply);
  std::size_t round = 0;
  WebServer* server = nullptr;
  WebServerOptions options;
  options.on_input = [&](const InputMessage& m) { server->publish((m.x == 0 ? small : large)[++round % 2]); };
  auto started = WebServer::start(std::move(options));
  if (!started.server) {
    state.SkipWithError(started.error.c_str());
    return;
  }
  server = started.server.get();
  harrow::bench::WebBenchClient client(server->port(), "/ws");
  // The small update is a PNG of one pixel behind its header (about 100 bytes); the large one a
  // PNG of the noise, which zlib still shortens by about a tenth.
  harrow::bench::measure_round_trips(state, client, 16 * 1024);
}
BENCHMARK(bm_web_server_round_trip)->ArgName("large")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
