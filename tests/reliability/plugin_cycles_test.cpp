// The display plug-in as a simulator uses it, loaded with dlopen from a private copy (so its
// preferences file is its own): loaded, opened, driven and unloaded many times in one process,
// headless and in a window on its own Xvfb, with the process's threads, descriptors and memory
// measured after the first cycle and after the last; and the X server killed while it draws.
//
// HARROW_PLUGIN_CYCLES sets the number of headless cycles (default 20; the soak target runs 200).

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <regex>
#include <string>
#include <thread>

#include "harrow/panel/control_panel.h"
#include "harrow/testing/eventually.h"
#include "harrow/testing/panel_exports.h"
#include "harrow/testing/panel_threads.h"
#include "harrow/testing/xvfb.h"
#include "process_figures.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using harrow::reliability::process_figures;
using harrow::reliability::ProcessFigures;
using harrow::testing::eventually;

// The display plug-in loaded as a simulator loads it.
struct Plugin {
  void* handle = nullptr;
  harrow::testing::PanelExports x;

  bool load(const std::string& path) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      ADD_FAILURE() << "dlopen: " << dlerror();
      return false;
    }
    return harrow::testing::find_panel_exports(handle, x);
  }
  // dlclose returns at once; the panel's thread closes its window, writes the placement and ends
  // soon after, and the figures and files are read after that.
  void unload() {
    if (handle != nullptr)
      dlclose(handle);
    handle = nullptr;
    x = {};
    EXPECT_TRUE(eventually([] { return harrow::testing::panel_thread_count() == 0; }))
        << "the panel's thread is still running 30 s after the unload";
  }
  control_panel* panel() const { return reinterpret_cast<control_panel*>(x.control_panel()); }
};

std::atomic<int> refreshes{0};
void count_refresh() { ++refreshes; }

// One simulation run: a number of cycles writing hostile inputs and reading the outputs.
void drive(Plugin& p, int cycles) {
  const float angles[] = {
      0.0f,   45.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
      -1e30f, 359.5f};
  for (int i = 0; i < cycles; ++i) {
    p.x.lockio();
    control_panel* panel = p.panel();
    panel->scaleAngle = angles[i % 6];
    panel->mode = i * 0x01010101;
    panel->leftWarning = static_cast<std::uint8_t>(i * 37);
    panel->rightWarning = static_cast<std::uint8_t>(i);
    EXPECT_LE(panel->toggleState, 1);
    p.x.draw();
    std::this_thread::sleep_for(2ms);
  }
  // The last request drawn before the unload.
  p.x.lockio();
  p.x.unlockio();
}

class PluginCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/harrow_plugin_cycles_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    library_ = harrow::testing::copy_panel_plugin(PNL1_LIBRARY, dir_);
    unsetenv("HARROW_SNAPSHOT");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string preferences() const { return (dir_ / "PNL1_harrowPanel.ini").string(); }
  static bool resident(const std::string& path) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr)
      dlclose(h);
    return h != nullptr;
  }
  fs::path dir_;
  std::string library_;
};

int headless_cycles() {
  const char* text = std::getenv("HARROW_PLUGIN_CYCLES");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 1 ? n : 20;
}

// Threads, descriptors and the heap in use back where they were after the first cycle. Resident
// memory outside the heap grows with each load of the GL driver (code and data of the driver's
// libraries, its compiled shaders): it is bounded, not flat.
void expect_back(const ProcessFigures& first, const ProcessFigures& last, int cycles,
                 std::int64_t resident_per_cycle_kib) {
  EXPECT_EQ(last.threads, first.threads);
  EXPECT_EQ(last.descriptors, first.descriptors);
  EXPECT_LE(last.heap_kib - first.heap_kib, 256) << "the heap grew";
  if (harrow::reliability::kResidentMemoryComparable) {
    EXPECT_LE(last.resident_kib - first.resident_kib, resident_per_cycle_kib * cycles);
  }
}

TEST_F(PluginCopy, LoadedOpenedDrivenAndUnloadedManyTimesHeadless) {
  setenv("HARROW_HEADLESS", "1", 1);
  const int cycles = headless_cycles();
  const ProcessFigures before = process_figures();
  ProcessFigures first{};
  const auto start = std::chrono::steady_clock::now();
  for (int cycle = 0; cycle < cycles; ++cycle) {
    Plugin p;
    ASSERT_TRUE(p.load(library_));
    ASSERT_EQ(p.x.init(), 1);
    p.x.refresh_callback(count_refresh);
    drive(p, 30);
    EXPECT_EQ(p.x.cancelled(), 0);
    p.unload();
    ASSERT_FALSE(resident(library_)) << "cycle " << cycle << ": the library stayed loaded";
    if (cycle == 0)
      first = process_figures();
  }
  const ProcessFigures last = process_figures();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%d headless cycles, %.1f s\nbefore the first: %s\nafter the first:  %s\nafter the last:   %s\n",
      cycles, seconds, before.text().c_str(), first.text().c_str(), last.text().c_str());
  EXPECT_EQ(refreshes.load(), cycles * 30);
  expect_back(first, last, cycles, 2048);
  EXPECT_FALSE(fs::exists(preferences())) << "a headless panel has no window placement to keep";
}

class PluginOnXvfb : public PluginCopy {
 protected:
  void SetUp() override {
    PluginCopy::SetUp();
    if (HasFatalFailure())
      return;
    std::string error;
    server_ = harrow::testing::start_test_display(1280, 1024, &error);
    ASSERT_NE(server_, nullptr) << error;
  }
  // A simulator's loop writes inputs and asks for a frame every millisecond while the server is
  // killed: the panel is cancelled and the loop goes on undisturbed.
  void draw_while_the_server_is_killed(Plugin& p) {
    std::atomic<bool> stop{false};
    std::atomic<int> cycles{0};
    std::thread simulator([&] {
      while (!stop) {
        p.x.lockio();
        p.panel()->scaleAngle = static_cast<float>(cycles.load());
        p.x.draw();
        ++cycles;
        std::this_thread::sleep_for(1ms);
      }
    });
    EXPECT_TRUE(eventually([&] { return cycles.load() > 50; }));
    server_->kill_now();
    EXPECT_TRUE(eventually([&] { return p.x.cancelled() != 0; }));
    const int at_cancel = cycles.load();
    EXPECT_TRUE(eventually([&] { return cycles.load() > at_cancel + 20; })) << "the simulator stalled";
    stop = true;
    simulator.join();
  }
  std::unique_ptr<harrow::testing::XvfbServer> server_;
};

TEST_F(PluginOnXvfb, LoadedOpenedDrivenAndUnloadedTwentyTimesInAWindowKeepingItsPreferencesWhole) {
  const std::regex whole(
      "\\[Window\\]\r\nPosition=[1-9][0-9]*x[1-9][0-9]*x[1-9][0-9]*x[1-9][0-9]*\r\n"
      "State=[0-3]\r\n");
  ProcessFigures first{};
  std::string first_preferences;
  for (int cycle = 0; cycle < 20; ++cycle) {
    Plugin p;
    ASSERT_TRUE(p.load(library_));
    ASSERT_EQ(p.x.init(), 1);
    drive(p, 10);
    EXPECT_EQ(p.x.cancelled(), 0);
    p.unload();
    ASSERT_FALSE(resident(library_));
    std::FILE* f = std::fopen(preferences().c_str(), "rb");
    ASSERT_NE(f, nullptr) << "cycle " << cycle << ": no preferences file";
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    ASSERT_TRUE(std::regex_match(text, whole)) << "cycle " << cycle << ": " << text;
    if (cycle == 0) {
      first = process_figures();
      first_preferences = text;
    }
    EXPECT_EQ(text, first_preferences) << "cycle " << cycle << ": the window moved by itself";
  }
  const ProcessFigures last = process_figures();
  std::printf("20 cycles in a window\nafter the first: %s\nafter the last:  %s\n", first.text().c_str(),
              last.text().c_str());
  expect_back(first, last, 20, 4096);
}

TEST_F(PluginOnXvfb, TheXServerKilledWhileThePluginDrawsLeavesTheHostAliveAndThePanelCancelled) {
  Plugin p;
  ASSERT_TRUE(p.load(library_));
  ASSERT_EQ(p.x.init(), 1);
  draw_while_the_server_is_killed(p);
  p.unload();
  EXPECT_FALSE(resident(library_));
}

// The simulator loads the plug-in again, on another X server, after the one it drew on died: the
// process's next X connection must not trip over what the lost one left in the X libraries.
// Whether the lost one leaves anything depends on stack garbage in Xlib, so a few servers are
// killed first.
TEST_F(PluginOnXvfb, AfterItsXServerWasKilledThePluginOpensAndDrawsOnAnotherServer) {
  for (int round = 0; round < 3; ++round) {
    Plugin p;
    ASSERT_TRUE(p.load(library_));
    ASSERT_EQ(p.x.init(), 1);
    draw_while_the_server_is_killed(p);
    p.unload();
    std::string error;
    server_ = harrow::testing::start_test_display(1280, 1024, &error);
    ASSERT_NE(server_, nullptr) << error;
  }
  fs::remove(preferences());
  Plugin p;
  ASSERT_TRUE(p.load(library_));
  ASSERT_EQ(p.x.init(), 1);
  drive(p, 10);
  EXPECT_EQ(p.x.cancelled(), 0);
  p.unload();
  EXPECT_TRUE(fs::exists(preferences())) << "no window placement was stored: the window never opened";
}

}  // namespace
