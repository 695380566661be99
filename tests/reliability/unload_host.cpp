// A simulator that unloads the display plug-in at awkward moments, run by the tests as a child
// process under a watchdog (a hang in dlclose cannot be caught in the test's own process).
//
//   reliability_unload_host LIBRARY SCENARIO LOADS SEED
//
// Scenarios:
//   lit     each load: open, light the left warning in failsoft mode (a shader variant that no
//           earlier frame of that context used) and unload right after that __draw
//   burst   each load: open, five cycles of the lit warning with a NaN scale angle, unload at once
//   random  each load: open, 0 to 5 frames of random inputs, unload at once (0: right after init)
//   served  as random, the panel served (HARROW_SERVE) with a viewer connected from its opening:
//           the unload closes the viewer's connection, and the server's thread and sockets go
//
// Prints one line of figures and exits 0 when every load opened and, within 2 s of the last
// unload, the panel's threads were gone and the process's threads and descriptors were back to
// what they were after the first load; 1 otherwise.

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Before Asio: Boost 1.74's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "harrow/panel/control_panel.h"
#include "harrow/testing/panel_threads.h"
#include "process_figures.h"

namespace {

using namespace std::chrono_literals;

using Export = int (*)();
using ControlPanelExport = std::uintptr_t (*)();

struct Plugin {
  void* handle = nullptr;
  Export init = nullptr;
  Export lockio = nullptr;
  Export draw = nullptr;
  ControlPanelExport panel_record = nullptr;

  bool load(const char* path) {
    handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      std::fprintf(stderr, "dlopen: %s\n", dlerror());
      return false;
    }
    init = reinterpret_cast<Export>(dlsym(handle, "PNL1_harrowPanel__init"));
    lockio = reinterpret_cast<Export>(dlsym(handle, "PNL1_harrowPanel__lockio"));
    draw = reinterpret_cast<Export>(dlsym(handle, "PNL1_harrowPanel__draw"));
    panel_record = reinterpret_cast<ControlPanelExport>(dlsym(handle, "PNL1_harrowPanel_L_control_panel"));
    return init != nullptr && lockio != nullptr && draw != nullptr && panel_record != nullptr;
  }
  control_panel* io() const { return reinterpret_cast<control_panel*>(panel_record()); }
  // One simulator cycle: inputs written under the I/O lock, then a frame requested.
  template <class Write>
  void cycle(Write write) {
    lockio();
    write(*io());
    draw();
  }
  void unload() {
    dlclose(handle);
    handle = nullptr;
  }
};

// What the panel writes on the error stream while `open` runs (the served page's address), also
// passed on to the real error stream.
template <class Open>
std::string error_stream_of(Open open, int& result) {
  std::fflush(stderr);
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
    result = open();
    return {};
  }
  const int saved = dup(STDERR_FILENO);
  dup2(pipe_ends[1], STDERR_FILENO);
  result = open();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(pipe_ends[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n = 0; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_ends[0]);
  std::fputs(text.c_str(), stderr);
  return text;
}

// A browser's viewer of the served panel on a thread of its own: it reads updates until the
// server closes the connection, and is joined then.
class Viewer {
 public:
  // False when the page's address is not in `said` or the socket does not open.
  bool open(const std::string& said) {
    const std::string prefix = "serving the panel at http://127.0.0.1:";
    const std::size_t at = said.find(prefix);
    if (at == std::string::npos) {
      return false;
    }
    const auto port = static_cast<unsigned short>(std::atoi(said.c_str() + at + prefix.size()));
    boost::system::error_code ec;
    ws_.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
    if (!ec) {
      ws_.handshake("127.0.0.1:" + std::to_string(port), "/ws", ec);
    }
    if (ec) {
      return false;
    }
    thread_ = std::thread([this] {
      boost::beast::flat_buffer buffer;
      boost::system::error_code read_error;
      while (!read_error) {
        buffer.clear();
        ws_.read(buffer, read_error);
      }
    });
    return true;
  }
  // Returns once the server has closed the connection.
  void wait_closed() {
    if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_{io_};
  std::thread thread_;
};

void light_left_warning(control_panel& p) {
  p.leftWarning = 1;
  p.mode = 2;
}

int frames_before_unload(const std::string& scenario, std::mt19937& random) {
  if (scenario == "lit") {
    return 1;
  }
  if (scenario == "burst") {
    return 5;
  }
  return std::uniform_int_distribution<int>(0, 5)(random);
}

void write_inputs(const std::string& scenario, std::mt19937& random, control_panel& p) {
  if (scenario == "lit") {
    light_left_warning(p);
  } else if (scenario == "burst") {
    light_left_warning(p);
    p.scaleAngle = std::nanf("");
  } else {
    const float angles[] = {0.0f, 90.0f, -725.5f, std::nanf(""), INFINITY, 1e30f};
    p.leftWarning = static_cast<std::uint8_t>(random() & 1);
    p.rightWarning = static_cast<std::uint8_t>(random() & 1);
    p.mode = static_cast<std::int32_t>(random() % 4);
    p.scaleAngle = angles[random() % 6];
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s LIBRARY lit|burst|random|served LOADS SEED\n", argv[0]);
    return 2;
  }
  const char* library = argv[1];
  const std::string scenario = argv[2];
  const bool served = scenario == "served";
  if (served) {
    setenv("HARROW_SERVE", "127.0.0.1:0", 1);
  }
  const int loads = std::atoi(argv[3]);
  std::mt19937 random(static_cast<std::uint32_t>(std::atoi(argv[4])));
  harrow::reliability::ProcessFigures first;
  for (int load = 0; load < loads; ++load) {
    Plugin plugin;
    int opened = 0;
    const std::string said =
        plugin.load(library) ? error_stream_of([&] { return plugin.init(); }, opened) : std::string();
    if (opened != 1) {
      std::fprintf(stderr, "load %d: the panel did not open\n", load);
      return 1;
    }
    auto viewer = std::make_unique<Viewer>();
    if (served && !viewer->open(said)) {
      std::fprintf(stderr, "load %d: no viewer could connect to the served panel\n", load);
      return 1;
    }
    const int frames = frames_before_unload(scenario, random);
    for (int frame = 0; frame < frames; ++frame) {
      plugin.cycle([&](control_panel& p) { write_inputs(scenario, random, p); });
    }
    plugin.unload();
    // Its socket closed before the process's figures are taken.
    viewer->wait_closed();
    viewer.reset();
    if (load == 0) {
      // The GL driver keeps its worker threads once a context has existed: compare with the
      // process as the first load left it.
      while (harrow::testing::panel_thread_count() != 0) {
        std::this_thread::sleep_for(1ms);
      }
      first = harrow::reliability::process_figures();
    }
  }
  const auto limit = std::chrono::steady_clock::now() + 2s;
  harrow::reliability::ProcessFigures last = harrow::reliability::process_figures();
  while ((harrow::testing::panel_thread_count() != 0 || last.threads != first.threads ||
          last.descriptors != first.descriptors) &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(2ms);
    last = harrow::reliability::process_figures();
  }
  std::printf("%s: %d loads; after the first: %s; 2 s after the last: %s; panel threads left: %d\n",
              scenario.c_str(), loads, first.text().c_str(), last.text().c_str(),
              harrow::testing::panel_thread_count());
  const bool clean = harrow::testing::panel_thread_count() == 0 && last.threads == first.threads &&
                     last.descriptors == first.descriptors;
  return clean ? 0 : 1;
}
