// What serving the panel costs the drawing thread: harrowPanel's panel (program build) on the
// runtime's headless path, one changing frame per Application_Draw as in panel_frame_bench, in
// three runs of one process: not served, served with no viewer, and served with one viewer that
// reads every update on a thread of its own (a browser on loopback).
//
// Counters per frame:
//   frame_ms            wall time of Application_Draw: the frame, its read-back where someone
//                       watches, and the copy handed to the web server (the encoding is the
//                       server thread's)
//   draw_thread_cpu_ms  CPU time of the drawing thread
//   server_cpu_ms       CPU time of every other thread but the rasteriser's and the viewer's:
//                       the web server's, which makes the changed region and encodes it
//   update_bytes        bytes of frame updates the viewer received
// Run with LP_NUM_THREADS=1 (main sets it when unset): one rasteriser thread, as on a loaded
// machine.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
// Before Asio: Boost 1.74's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "harrow/bench/thread_cpu.h"
#include "harrow/panel/descriptor.h"
#include "harrow/runtime/application.h"
#include "panel_inputs.h"

namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;

// A browser's socket that reads every update until the server closes it.
class ReadingViewer {
 public:
  explicit ReadingViewer(unsigned short port) {
    ws_.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/ws");
    thread_ = std::thread([this] {
      boost::beast::flat_buffer buffer;
      boost::system::error_code ec;
      while (!ec) {
        buffer.clear();
        ws_.read(buffer, ec);
        if (!ec) {
          bytes_ += buffer.size();
          ++updates_;
        }
      }
    });
  }
  ~ReadingViewer() { thread_.join(); }  // after the server closed the connection
  ReadingViewer(const ReadingViewer&) = delete;
  ReadingViewer& operator=(const ReadingViewer&) = delete;

  std::uint64_t bytes() const { return bytes_.load(); }
  std::uint64_t updates() const { return updates_.load(); }

 private:
  asio::io_context io_;
  websocket::stream<asio::ip::tcp::socket> ws_{io_};
  std::thread thread_;
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<std::uint64_t> updates_{0};
};

unsigned short port_of(const std::string& url) {
  return static_cast<unsigned short>(std::atoi(url.c_str() + url.rfind(':') + 1));
}

// state.range(0): 0 not served, 1 served without a viewer, 2 served with one viewer.
void bm_served_changing_frame(benchmark::State& state) {
  const auto mode = state.range(0);
  setenv("HARROW_HEADLESS", "1", 1);
  Application* application = Application_Allocate(&g_application_data, nullptr);
  char url[512] = "";
  if (application == nullptr || (mode > 0 && Application_Serve(application, "0", 0, url, sizeof url) == 0) ||
      Application_CreateWindow(application, 0) == 0) {
    Application_Free(application);
    state.SkipWithError(url[0] != '\0' ? url : "no headless panel");
    return;
  }
  std::int64_t frame = 0;
  for (; frame < 30; ++frame) {
    change_inputs(application, frame);
    Application_Draw(application);
  }
  std::unique_ptr<ReadingViewer> viewer;
  if (mode == 2) {
    viewer = std::make_unique<ReadingViewer>(port_of(url));
    // Its first update (the whole frame) comes before the measured frames.
    while (viewer->updates() == 0) {
      change_inputs(application, frame++);
      Application_Draw(application);
    }
  }
  const std::uint64_t bytes_before = viewer ? viewer->bytes() : 0;
  const std::int64_t drawing_before = harrow::bench::threads_cpu_ns("harrow-draw");
  const std::int64_t all_before = harrow::bench::threads_cpu_ns("");
  const std::int64_t raster_before = harrow::bench::threads_cpu_ns("llvmpipe");
  double wall_ms = 0.0;
  for (auto _ : state) {
    change_inputs(application, frame++);
    const auto start = std::chrono::steady_clock::now();
    Application_Draw(application);
    wall_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const std::int64_t drawing = harrow::bench::threads_cpu_ns("harrow-draw") - drawing_before;
  const std::int64_t raster = harrow::bench::threads_cpu_ns("llvmpipe") - raster_before;
  const std::int64_t all = harrow::bench::threads_cpu_ns("") - all_before;
  const auto frames = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = wall_ms / frames;
  state.counters["draw_thread_cpu_ms"] = static_cast<double>(drawing) / 1e6 / frames;
  // The benchmark's own thread and the viewer's are in `all` too; the viewer's reads are small.
  state.counters["server_cpu_ms"] = static_cast<double>(all - drawing - raster) / 1e6 / frames;
  state.counters["update_bytes"] = viewer ? static_cast<double>(viewer->bytes() - bytes_before) / frames : 0.0;
  Application_Free(application);  // closes the viewer's connection; its thread then ends
}
BENCHMARK(bm_served_changing_frame)->ArgName("served")->Arg(0)->Arg(1)->Arg(2)->Iterations(600)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("LP_NUM_THREADS", "1", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
