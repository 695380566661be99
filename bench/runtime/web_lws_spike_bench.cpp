// The same round trips as web_server_bench against libwebsockets, which the web server could have
// been built on, as a minimal WebSocket answering server on one service thread. Built only where
// libwebsockets is installed (libwebsockets-dev): the project does not need it, this keeps the
// comparison repeatable. A program of its own: linked with CivetWeb, its handshakes never reached
// its callbacks.

#include <benchmark/benchmark.h>
#include <libwebsockets.h>

#include <atomic>
#include <string_view>
#include <thread>
#include <vector>

#include "web_bench_client.h"

namespace {

using harrow::bench::kLargeReply;
using harrow::bench::kSmallReply;

struct LwsSession {
  std::size_t owed = 0;
};

// A received question asks for a writable callback, which sends the answer (lws writes need
// LWS_PRE bytes of room before the payload).
int lws_bench_callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len) {
  static std::vector<unsigned char> reply(LWS_PRE + kLargeReply, 4);
  auto* session = static_cast<LwsSession*>(user);
  switch (reason) {
    case LWS_CALLBACK_RECEIVE:
      session->owed = std::string_view(static_cast<const char*>(in), len) == harrow::bench::kAskLarge
                          ? kLargeReply
                          : kSmallReply;
      lws_callback_on_writable(wsi);
      return 0;
    case LWS_CALLBACK_SERVER_WRITEABLE:
      if (session->owed != 0) {
        lws_write(wsi, reply.data() + LWS_PRE, session->owed, LWS_WRITE_BINARY);
        session->owed = 0;
      }
      return 0;
    default:
      return lws_callback_http_dummy(wsi, reason, user, in, len);
  }
}

void bm_libwebsockets_round_trip(benchmark::State& state) {
  lws_set_log_level(LLL_ERR, nullptr);
  // The first protocol serves HTTP and a WebSocket that names no subprotocol.
  static const lws_protocols protocols[] = {
      {"bench", lws_bench_callback, sizeof(LwsSession), 0, 0, nullptr, 0},
      {nullptr, nullptr, 0, 0, 0, nullptr, 0}};
  lws_context_creation_info info{};
  info.port = 0;
  info.iface = "127.0.0.1";
  info.protocols = protocols;
  info.pt_serv_buf_size = 256 * 1024;
  lws_context* context = lws_create_context(&info);
  if (context == nullptr) {
    state.SkipWithError("lws_create_context failed");
    return;
  }
  const int port = lws_get_vhost_listen_port(lws_get_vhost_by_name(context, "default"));
  std::atomic<bool> running{true};
  std::thread service([&] {
    while (running) {
      lws_service(context, 0);
    }
  });
  {
    harrow::bench::WebBenchClient client(static_cast<std::uint16_t>(port), "/ws");
    harrow::bench::measure_round_trips(state, client);
  }
  running = false;
  lws_cancel_service(context);
  service.join();
  lws_context_destroy(context);
}
BENCHMARK(bm_libwebsockets_round_trip)->ArgName("large")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
