// The display plug-in as a simulator drives it, on the headless drawable: loaded with dlopen,
// reached through its seven exports, frames read back from the snapshot it writes when unloaded.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

#include "plugin_host.h"

namespace harrow::testing {
namespace {

class HeadlessPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HARROW_HEADLESS", "1", 1);
    snapshot_ = current_test_name() + ".bmp";
    std::remove(snapshot_.c_str());
    setenv("HARROW_SNAPSHOT", snapshot_.c_str(), 1);
  }
  void TearDown() override {
    plugin_.unload();
    std::remove(snapshot_.c_str());
  }

  // Loads the library, opens the panel, lets `write` set its inputs, waits for a frame drawn from
  // them and unloads: the frame the panel wrote as it stopped.
  template <class Write>
  Frame frame_of(Write write) {
    if (!plugin_.load() || plugin_.x.init() != 1) {
      ADD_FAILURE() << "panel not opened";
      return {};
    }
    plugin_.x.lockio();
    write(*plugin_.io());
    plugin_.x.unlockio();
    EXPECT_TRUE(plugin_.draw_and_wait());
    plugin_.unload();
    Frame f = read_bitmap(snapshot_);
    EXPECT_EQ(f.width, 768);
    EXPECT_EQ(f.height, 400);
    return f;
  }

  PanelPlugin plugin_;
  std::string snapshot_;
};

// Simulator threads that open or drive the panel and then end (workers, not the process) leave it
// drawing for the others: as each ends the panel pauses only until that thread is gone.
TEST_F(HeadlessPlugin, ThreadsThatDroveThePanelAndEndedLeaveItDrawingForTheOthers) {
  ASSERT_TRUE(plugin_.load());
  std::thread opener([&] {
    EXPECT_EQ(plugin_.x.init(), 1);
    EXPECT_TRUE(plugin_.draw_and_wait());
  });
  opener.join();
  for (int i = 0; i < 5; ++i) {
    std::thread([&] { EXPECT_TRUE(plugin_.draw_and_wait()); }).join();
    EXPECT_TRUE(plugin_.draw_and_wait()) << "a frame after worker " << i << " ended";
  }
}

TEST_F(HeadlessPlugin, InitOpensThePanelWithZeroOutputsAtAnAddressThatNeverMoves) {
  ASSERT_TRUE(plugin_.load());
  const std::uintptr_t address = plugin_.x.control_panel();
  ASSERT_NE(address, 0u) << "the record exists from the load on";
  EXPECT_EQ(plugin_.x.cancelled(), 0);
  ASSERT_EQ(plugin_.x.init(), 1);
  EXPECT_EQ(plugin_.x.control_panel(), address);
  control_panel after_init = plugin_.read();
  EXPECT_EQ(after_init.knobValue, 0.0f);
  EXPECT_EQ(after_init.toggleState, 0);

  plugin_.write_inputs([](control_panel& p) {
    p.mode = 2;
    p.scaleAngle = 30.0f;
  });
  ASSERT_TRUE(plugin_.draw_and_wait());
  EXPECT_EQ(plugin_.read().mode, 2) << "inputs stay as the simulator wrote them";
  // A second __init keeps the window and only resets the panel.
  EXPECT_EQ(plugin_.x.init(), 1);
  EXPECT_EQ(plugin_.read().mode, 0);
  EXPECT_EQ(plugin_.x.control_panel(), address);
  EXPECT_EQ(plugin_.x.cancelled(), 0);
}

TEST_F(HeadlessPlugin, WarningLightColourFollowsMode) {
  struct Case {
    const char* what;
    std::int32_t mode;
    std::uint8_t left;
    bool lit;
    bool red;
  };
  const Case cases[] = {
      {"failsoft, left warning: red", 2, 1, true, true},
      {"off, left warning: orange", 0, 1, true, false},
      {"nominal, left warning: orange", 1, 1, true, false},
      {"failsoft, no warning: unlit", 2, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Frame f = frame_of([&](control_panel& p) {
      p.mode = c.mode;
      p.leftWarning = c.left;
    });
    ASSERT_FALSE(f.empty());
    const Rgb led = f.at(244, 200);
    const Rgb right = f.at(524, 199);
    bool ok = right.r == right.g && right.g == right.b;  // the right light stays unlit grey
    if (!c.lit) {
      ok = ok && led.r == led.g && led.g == led.b;
    } else if (c.red) {
      ok = ok && led.r > 220 && led.g < 40 && led.b < 40;
    } else {
      ok = ok && led.r > 220 && led.g > 100 && led.g < 160 && led.b < 40;
    }
    EXPECT_TRUE(ok) << "left light " << led.r << ", " << led.g << ", " << led.b << "; right light " << right.r
                    << ", " << right.g << ", " << right.b << "; frame in "
                    << save_png(f, current_test_name() + "." + std::to_string(&c - cases));
  }
}

int g_refresh_calls = 0;
std::thread::id g_refresh_thread;
bool g_refresh_on_one_thread = true;

void count_refresh() {
  if (g_refresh_calls++ == 0) {
    g_refresh_thread = std::this_thread::get_id();
  }
  g_refresh_on_one_thread = g_refresh_on_one_thread && g_refresh_thread == std::this_thread::get_id();
}

TEST_F(HeadlessPlugin, RefreshFunctionRunsOncePerDrawOnTheCallersThread) {
  ASSERT_TRUE(plugin_.load());
  ASSERT_EQ(plugin_.x.init(), 1);
  EXPECT_EQ(plugin_.x.refresh_callback(count_refresh), 0);
  for (int cycle = 0; cycle < 25; ++cycle) {
    plugin_.x.lockio();
    plugin_.io()->scaleAngle = static_cast<float>(cycle);
    EXPECT_EQ(plugin_.x.draw(), 0);
    EXPECT_EQ(g_refresh_calls, cycle + 1);
  }
  EXPECT_TRUE(g_refresh_on_one_thread);
  EXPECT_EQ(g_refresh_thread, std::this_thread::get_id());
  EXPECT_EQ(plugin_.x.refresh_callback(nullptr), 0);
  plugin_.x.draw();
  EXPECT_EQ(g_refresh_calls, 25) << "no function, no call";
}

TEST_F(HeadlessPlugin, DrawWithoutLockAndUnlockWithoutLockDoNothingHarmful) {
  ASSERT_TRUE(plugin_.load());
  ASSERT_EQ(plugin_.x.init(), 1);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(plugin_.x.draw(), 0);
    EXPECT_EQ(plugin_.x.unlockio(), 0);
  }
  // The lock is free: another thread can take and release it, and frames go on.
  std::thread other([&] {
    plugin_.x.lockio();
    plugin_.io()->mode = 1;
    plugin_.x.draw();
  });
  other.join();
  EXPECT_TRUE(plugin_.draw_and_wait());
  EXPECT_EQ(plugin_.read().mode, 1);
}

// A frame still being drawn when the simulator unloads the library: the frame may need the
// loader's lock (the GL driver takes it when it compiles a shader), which the unload hook holds,
// so the hook must not wait for it. Each load makes a new GL context, whose shaders are compiled
// afresh.
TEST_F(HeadlessPlugin, UnloadWhileTheFirstFrameIsDrawnReturns) {
  std::atomic<bool> finished{false};
  std::thread watchdog([&finished] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!finished.load() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!finished.load()) {
      std::fputs("unloading the plug-in during its first frame hung\n", stderr);
      std::_Exit(1);
    }
  });
  for (int cycle = 0; cycle < 15; ++cycle) {
    if (!plugin_.load() || plugin_.x.init() != 1) {
      ADD_FAILURE() << "panel not opened in cycle " << cycle;
      break;
    }
    plugin_.x.lockio();
    plugin_.io()->scaleAngle = static_cast<float>(cycle * 7);
    plugin_.x.draw();
    plugin_.unload();
  }
  finished = true;
  watchdog.join();
}

TEST_F(HeadlessPlugin, UnloadWithTheWindowOpenStopsThePanelAndWritesItsLastFrame) {
  ASSERT_TRUE(plugin_.load());
  ASSERT_EQ(plugin_.x.init(), 1);
  plugin_.write_inputs([](control_panel& p) { p.rightWarning = 1; });
  ASSERT_TRUE(plugin_.draw_and_wait());
  plugin_.x.draw();  // a request still pending when the library goes
  plugin_.unload();
  EXPECT_FALSE(PanelPlugin::resident()) << "dlclose unloads the library";
  const Frame f = read_bitmap(snapshot_);
  ASSERT_FALSE(f.empty());
  const Rgb right = f.at(524, 199);
  EXPECT_TRUE(right.r > 220 && right.g > 100 && right.g < 160)
      << right.r << ", " << right.g << ", " << right.b;
  // A later load starts afresh.
  ASSERT_TRUE(plugin_.load());
  ASSERT_EQ(plugin_.x.init(), 1);
  EXPECT_EQ(plugin_.read().rightWarning, 0);
  EXPECT_TRUE(plugin_.draw_and_wait());
}

bool close_to(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// The program's frame at a point matches the plug-in's there or one pixel away: the plug-in's
// projection spans the full design width and height, the program's one pixel less, so the same
// shape may lie up to a pixel apart.
bool matches_nearby(const Frame& program, const Frame& plugin, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int px = std::clamp(x + dx, 0, plugin.width - 1);
      const int py = std::clamp(y + dy, 0, plugin.height - 1);
      if (close_to(program.at(x, y), plugin.at(px, py), 40)) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(HeadlessPlugin, ProgramAndPluginDifferOnlyWhereThePluginBuildDiffers) {
  const std::string program_snapshot = current_test_name() + ".program.bmp";
  const std::string command = std::string("HARROW_HEADLESS=1 LP_NUM_THREADS=1 timeout 120 '") +
                              HARROW_PANEL_PROGRAM + "' --headless --frames 2 --snapshot '" +
                              program_snapshot + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const Frame program = read_bitmap(program_snapshot);
  std::remove(program_snapshot.c_str());
  ASSERT_EQ(program.width, 768);
  ASSERT_EQ(program.height, 400);
  const Frame plugin = frame_of([](control_panel&) {});  // the same inputs: all zero
  ASSERT_FALSE(plugin.empty());

  // Alike: the background beside the scale, the tick marks and pointers above it, both warning
  // lights, the toggle button (off), the knob's body below its grip.
  struct Area {
    const char* what;
    int left, bottom, right, top;  // inclusive, panel pixels
    int cx, cy, radius;            // and inside this circle when radius > 0
    int hole_x, hole_y;            // less a box of these half sizes round the centre
  };
  const Area alike[] = {
      {"background left", 0, 0, 205, 399, 0, 0, 0, -1, -1},
      {"background right", 562, 0, 767, 399, 0, 0, 0, -1, -1},
      {"left light", 226, 182, 262, 218, 244, 200, 15, -1, -1},
      {"right light", 506, 182, 542, 218, 524, 200, 15, -1, -1},
      // Its label's glyphs are sampled at other sub-pixel positions under the plug-in's
      // projection: the button without its label.
      {"toggle button", 357, 27, 409, 79, 383, 53, 22, 13, 8},
      {"knob body", 340, 160, 428, 185, 384, 200, 40, -1, -1},
  };
  for (const Area& a : alike) {
    int differing = 0;
    for (int y = a.bottom; y <= a.top; ++y) {
      for (int x = a.left; x <= a.right; ++x) {
        const int dx = x - a.cx;
        const int dy = y - a.cy;
        if ((a.radius > 0 && dx * dx + dy * dy > a.radius * a.radius) ||
            (std::abs(dx) <= a.hole_x && std::abs(dy) <= a.hole_y)) {
          continue;
        }
        differing += !matches_nearby(program, plugin, x, y);
      }
    }
    EXPECT_EQ(differing, 0) << a.what;
  }
  // Different: the plug-in shades both halves of the scale (darker towards the rim) where the
  // program fills them plainly, and draws the knob's grip as a slider thumb.
  EXPECT_TRUE(close_to(program.at(250, 70), program.at(250, 140), 4)) << "program: plain lower half";
  EXPECT_GT(plugin.at(250, 140).r - plugin.at(250, 70).r, 15) << "plug-in: shaded lower half";
  EXPECT_TRUE(close_to(program.at(250, 320), program.at(250, 245), 4)) << "program: plain upper half";
  EXPECT_GT(plugin.at(250, 320).r - plugin.at(250, 245).r, 8) << "plug-in: shaded upper half";
  int grip_differs = 0;
  for (int y = 226; y <= 246; ++y) {
    for (int x = 372; x <= 396; ++x) {
      grip_differs += !matches_nearby(program, plugin, x, y);
    }
  }
  EXPECT_GT(grip_differs, 20) << "the grip";
  if (HasFailure()) {
    save_png(program, current_test_name() + ".program");
    save_png(plugin, current_test_name() + ".plugin");
  }
}

}  // namespace
}  // namespace harrow::testing
