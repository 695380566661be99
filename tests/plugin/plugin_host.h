#ifndef HARROW_TESTS_PLUGIN_PLUGIN_HOST_H
#define HARROW_TESTS_PLUGIN_PLUGIN_HOST_H

// A small simulator for the tests: loads PNL1_harrowPanel.so with dlopen and reaches it only
// through dlsym, writes the panel's inputs and reads its outputs in the control_panel record
// under the I/O lock, and reads the frames back from the snapshot the panel writes when it stops.

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "harrow/panel/control_panel.h"
#include "harrow/testing/panel_exports.h"
#include "png_file.h"

namespace harrow::testing {

class PanelPlugin {
 public:
  // Loads the library; false (with a test failure) when it or one of its exports is missing.
  // From another path, the library has a preferences file of its own (beside it).
  bool load(const char* path = PNL1_LIBRARY) {
    handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      ADD_FAILURE() << "dlopen: " << dlerror();
      return false;
    }
    return find_panel_exports(handle_, x);
  }

  // Unloads the library: the panel stops, writes its snapshot and releases everything.
  void unload() {
    if (handle_ != nullptr) {
      dlclose(handle_);
      handle_ = nullptr;
      x = {};
    }
  }

  // True while the library is still mapped (dlclose really unloads it otherwise).
  static bool resident(const char* path = PNL1_LIBRARY) {
    void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) {
      dlclose(h);
    }
    return h != nullptr;
  }

  ~PanelPlugin() { unload(); }

  control_panel* io() { return reinterpret_cast<control_panel*>(x.control_panel()); }

  template <class Write>
  void write_inputs(Write write) {
    x.lockio();
    write(*io());
    x.draw();
  }

  control_panel read() {
    x.lockio();
    const control_panel copy = *io();
    x.unlockio();
    return copy;
  }

  // Requests a frame and waits until the drawing thread has drawn one: every frame sets the
  // knob's grip size, which is spoiled here under the lock first. The limit is a watchdog.
  bool draw_and_wait(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    x.lockio();
    io()->infiniteKnob.gripSize = -1.0f;
    x.draw();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      x.lockio();
      const bool drawn = io()->infiniteKnob.gripSize > 0.0f;
      x.unlockio();
      if (drawn) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  PanelExports x;

 private:
  void* handle_ = nullptr;
};

struct Rgb {
  int r, g, b;
};

// A frame as the panel's snapshot bitmap holds it: rows bottom-up, so (x, y) are panel units.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  bool empty() const { return rgba.empty(); }
  Rgb at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

inline Frame read_bitmap(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  Frame f;
  if (file.size() < 54) {
    return f;
  }
  auto s32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                     static_cast<std::uint32_t>(file[at + 3]) << 24);
  };
  const std::int32_t width = s32(18);
  const std::int32_t height = s32(22);
  if (width <= 0 || height <= 0 || file.size() != 54u + static_cast<std::size_t>(width) * height * 4u) {
    return f;
  }
  f.width = width;
  f.height = height;
  for (std::size_t i = 54; i < file.size(); i += 4) {
    f.rgba.insert(f.rgba.end(), {file[i + 2], file[i + 1], file[i], 255});
  }
  return f;
}

// Writes the frame as a PNG beside the test, for whoever looks into a failure.
inline std::string save_png(const Frame& f, const std::string& name) {
  write_png(name + ".png", f.width, f.height, f.rgba);
  return name + ".png";
}

inline std::string current_test_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "." + info->name();
}

inline int count_entries(const char* directory) {
  int n = 0;
  if (DIR* d = opendir(directory)) {
    while (dirent* e = readdir(d)) {
      n += e->d_name[0] != '.';
    }
    closedir(d);
  }
  return n;
}

inline int thread_count() { return count_entries("/proc/self/task"); }
inline int descriptor_count() { return count_entries("/proc/self/fd") - 1; }  // less opendir's own

}  // namespace harrow::testing

#endif
