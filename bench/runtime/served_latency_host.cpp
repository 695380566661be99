// The host side of the served panel's latency figure (bench/runtime/served_latency.py): the
// program build of the panel on the headless path, served on a free loopback port, drawing a
// changing frame every period (33 ms) as a simulation would, for FRAMES frames once a line
// comes on its standard input (the browser shows the first frame). For every frame it prints "frame COUNTER END_MS" on standard
// output, END_MS being the wall clock (milliseconds since the epoch, as a browser's
// performance.timeOrigin + performance.now()) when the drawing thread had finished the frame and
// handed it to the server (Application_Draw returns then).
//
//   served_latency_host FRAMES

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "application_record.h"  // framesDrawn: the counter each frame update carries
#include "harrow/panel/descriptor.h"
#include "harrow/runtime/application.h"
#include "panel_inputs.h"

namespace {

double wall_clock_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc == 2 ? std::atol(argv[1]) : 0;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s FRAMES\n", argv[0]);
    return 2;
  }
  setenv("HARROW_HEADLESS", "1", 1);
  Application* application = Application_Allocate(&g_application_data, nullptr);
  char url[512] = "";
  if (application == nullptr || Application_Serve(application, "0", 1, url, sizeof url) == 0 ||
      Application_CreateWindow(application, 0) == 0) {
    std::fprintf(stderr, "no served panel: %s\n", url);
    return 1;
  }
  std::printf("url %s\n", url);
  std::fflush(stdout);
  std::int64_t frame = 0;
  change_inputs(application, frame++);
  Application_Draw(application);
  char line[16];
  if (std::fgets(line, sizeof line, stdin) == nullptr) {
    Application_Free(application);
    return 1;
  }
  for (long i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    change_inputs(application, frame++);
    Application_Draw(application);
    std::printf("frame %llu %.3f\n", static_cast<unsigned long long>(application->framesDrawn.load()),
                wall_clock_ms());
    std::fflush(stdout);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(33));
  }
  Application_Free(application);
  return 0;
}
