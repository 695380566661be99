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
#include <random>
#include <string>
#include <thread>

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
    std::fprintf(stderr, "usage: %s LIBRARY lit|burst|random LOADS SEED\n", argv[0]);
    return 2;
  }
  const char* library = argv[1];
  const std::string scenario = argv[2];
  const int loads = std::atoi(argv[3]);
  std::mt19937 random(static_cast<std::uint32_t>(std::atoi(argv[4])));
  harrow::reliability::ProcessFigures first;
  for (int load = 0; load < loads; ++load) {
    Plugin plugin;
    if (!plugin.load(library) || plugin.init() != 1) {
      std::fprintf(stderr, "load %d: the panel did not open\n", load);
      return 1;
    }
    const int frames = frames_before_unload(scenario, random);
    for (int frame = 0; frame < frames; ++frame) {
      plugin.cycle([&](control_panel& p) { write_inputs(scenario, random, p); });
    }
    plugin.unload();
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
