// The runtime on a real X server (an Xvfb of the test's own, no window manager) with real input
// from xdotool: placement from the preferences file, pointer and keyboard input, F11, closing
// the window, and the loss of the X server.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "application_record.h"
#include "harrow/platform/files.h"
#include "harrow/testing/eventually.h"
#include "harrow/testing/xvfb.h"
#include "preferences.h"
#include "test_panel.h"
#include "window_geometry.h"

namespace harrow::runtime {
namespace {

using namespace std::chrono_literals;
using harrow::testing::eventually;
using testing::TestPanel;

bool logged(const std::string& entry) {
  const auto log = TestPanel::log();
  return std::find(log.begin(), log.end(), entry) != log.end();
}

class X11Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server_ = harrow::testing::start_test_display(1920, 1080, &error);
    ASSERT_NE(server_, nullptr) << error;
    TestPanel::reset_log();
    // Tests run in parallel: each has a preferences file of its own beside the program's.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    preferences_ = preferences_path(platform::module_path(nullptr)) + "." + info->name() + ".ini";
    std::filesystem::remove(preferences_);
  }
  void TearDown() override {
    Application_Free(application_);
    std::filesystem::remove(preferences_);
    server_.reset();
  }
  void store_placement(const std::string& position, int state) {
    std::ofstream(preferences_, std::ios::binary)
        << "[Window]\r\nPosition=" << position << "\r\nState=" << state << "\r\n";
  }
  Application* open(const PanelDescriptor& descriptor) {
    application_ = Application_Allocate(&descriptor, nullptr);
    if (application_ == nullptr)
      return nullptr;
    application_->preferencesPath = preferences_;
    Application_UseSystemEvents(application_, 1);
    if (Application_CreateWindow(application_, 0) != 1)
      return nullptr;
    window_ = Application_GetWindow(application_);
    return application_;
  }
  std::string ini_text() const { return platform::read_file(preferences_).value_or(""); }
  bool focus() {
    return harrow::testing::xdotool(server_->display(), {"windowfocus", "--sync", std::to_string(window_)});
  }
  bool xdotool(std::vector<std::string> arguments) {
    return harrow::testing::xdotool(server_->display(), arguments);
  }
  // Draws frames until the panel has seen `entry` (one queued event of each kind per frame).
  bool draw_until_logged(const std::string& entry) {
    return eventually([&] {
      Application_Draw(application_);
      return logged(entry);
    });
  }

  // Opens the panel, shows a frame, and kills the server while the next frame is built; the
  // panel then finds its connection lost.
  void kill_the_server_while_a_frame_is_built() {
    ASSERT_NE(open(TestPanel::asynchronous()), nullptr);
    TestPanel::moving = true;
    Application_Draw(application_);
    ASSERT_TRUE(eventually([] { return TestPanel::frames() > 0; }));
    TestPanel::block_frames();
    Application_Draw(application_);
    ASSERT_TRUE(TestPanel::wait_until_blocked(30000));
    server_->kill_now();
    TestPanel::unblock_frames();
    EXPECT_TRUE(eventually([&] {
      Application_Draw(application_);
      return Application_Cancelled(application_) != 0;
    }));
  }

  std::unique_ptr<harrow::testing::XvfbServer> server_;
  std::string preferences_;
  Application* application_ = nullptr;
  ApplicationWindow window_ = 0;
};

TEST_F(X11Panel, TheWindowOpensAtTheStoredPlacementAndStoresItAgain) {
  store_placement("120x80x384x200", 0);
  ASSERT_NE(open(TestPanel::synchronous()), nullptr);
  EXPECT_FALSE(is_headless(*application_));
  const auto g = harrow::testing::window_geometry(server_->display(), window_);
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->x, 120);
  EXPECT_EQ(g->y, 80);
  EXPECT_EQ(g->width, 384);
  EXPECT_EQ(g->height, 200);
  ASSERT_TRUE(xdotool({"windowmove", "--sync", std::to_string(window_), "200", "150"}));
  ASSERT_TRUE(eventually([&] { return ini_text().find("Position=200x150x384x200") != std::string::npos; }))
      << ini_text();
  Application_Free(application_);
  application_ = nullptr;
  EXPECT_NE(ini_text().find("State=0"), std::string::npos);
}

// Opened in each stored state and stopped, the panel stores the normal placement it was given:
// a window opened borderless or in full screen returns to it.
TEST_F(X11Panel, ARunInEachStoredStateKeepsTheStoredNormalPlacement) {
  const struct Case {
    int state;
    harrow::testing::WindowGeometry opened;
  } cases[] = {
      {0, {120, 80, 384, 200}},
      {1, {120, 80, 384, 200}},
      {2, {0, 40, 1920, 1000}},
      {3, {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    store_placement("120x80x384x200", c.state);
    ASSERT_NE(open(TestPanel::synchronous()), nullptr);
    EXPECT_TRUE(eventually([&] {
      const auto g = harrow::testing::window_geometry(server_->display(), window_);
      return g && g->x == c.opened.x && g->y == c.opened.y && g->width == c.opened.width &&
             g->height == c.opened.height;
    }));
    Application_Free(application_);
    application_ = nullptr;
    EXPECT_EQ(read_preference(preferences_, "Window", "Position", "<none>"), "120x80x384x200");
    EXPECT_EQ(read_preference(preferences_, "Window", "State", "<none>"), std::to_string(c.state));
  }
}

TEST_F(X11Panel, WithoutAStoredPlacementTheWindowHasTheDesignSizeAt50_50) {
  store_placement("10x10x5000x300", 0);
  ASSERT_NE(open(TestPanel::synchronous()), nullptr);
  const auto g = harrow::testing::window_geometry(server_->display(), window_);
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->x, 50);
  EXPECT_EQ(g->y, 50);
  EXPECT_EQ(g->width, 768);
  EXPECT_EQ(g->height, 400);
}

TEST_F(X11Panel, AClickOnAHalfSizeWindowArrivesAtThePanelPosition) {
  store_placement("100x100x384x200", 0);
  ASSERT_NE(open(TestPanel::synchronous()), nullptr);
  ASSERT_TRUE(xdotool({"mousemove", "--window", std::to_string(window_), "96", "150", "click", "1"}));
  ASSERT_TRUE(draw_until_logged("pointer 1 released"));
  const PointerContext p = TestPanel::last_pointer_event();
  EXPECT_EQ(p.button, 1u);
  EXPECT_FLOAT_EQ(p.x, 192.0f);  // 96 of 384 client pixels: a quarter of 768
  EXPECT_FLOAT_EQ(p.y, 100.0f);  // 150 of 200 from the top: a quarter of 400 from the bottom
}

TEST_F(X11Panel, ButtonsWheelAndKeysReachThePanel) {
  ASSERT_NE(open(TestPanel::synchronous()), nullptr);
  ASSERT_TRUE(xdotool({"mousemove", "--window", std::to_string(window_), "400", "200"}));
  ASSERT_TRUE(focus());
  ASSERT_TRUE(xdotool({"click", "3"}));
  EXPECT_TRUE(draw_until_logged("pointer 2 pressed"));  // X's right button
  ASSERT_TRUE(xdotool({"click", "2"}));
  EXPECT_TRUE(draw_until_logged("pointer 3 pressed"));  // X's middle button
  ASSERT_TRUE(xdotool({"click", "4"}));
  EXPECT_TRUE(draw_until_logged("pointer 4 pressed"));
  ASSERT_TRUE(xdotool({"click", "5"}));
  EXPECT_TRUE(draw_until_logged("pointer 5 pressed"));
  ASSERT_TRUE(
      xdotool({"keydown", "shift", "keydown", "ctrl", "click", "1", "keyup", "ctrl", "keyup", "shift"}));
  EXPECT_TRUE(draw_until_logged("pointer 1 released"));
  EXPECT_EQ(TestPanel::last_pointer_event().modifiers, 3u);
  ASSERT_TRUE(xdotool({"key", "a"}));
  EXPECT_TRUE(draw_until_logged("keyboard 97 pressed"));
  EXPECT_TRUE(draw_until_logged("keyboard 97 released"));
  ASSERT_TRUE(xdotool({"key", "Left"}));
  EXPECT_TRUE(draw_until_logged("keyboard 65553 pressed"));
  ASSERT_TRUE(xdotool({"key", "eacute"}));
  EXPECT_TRUE(draw_until_logged("keyboard 233 pressed"));
  for (int i = 0; i < 5; ++i)
    Application_Draw(application_);
  EXPECT_FALSE(logged("keyboard 65553 released"));
}

TEST_F(X11Panel, F11CyclesTheWindowStatesAndReturnsToTheSavedPlacement) {
  store_placement("100x120x384x200", 0);
  ASSERT_NE(open(TestPanel::synchronous()), nullptr);
  ASSERT_TRUE(focus());
  struct Step {
    int state;
    harrow::testing::WindowGeometry geometry;
  } steps[] = {
      {1, {100, 120, 384, 200}},
      {2, {0, 40, 1920, 1000}},
      {3, {0, 0, 1920, 1080}},
      {0, {100, 120, 384, 200}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.state);
    ASSERT_TRUE(xdotool({"key", "F11"}));
    ASSERT_TRUE(eventually([&] {
      Application_Draw(application_);
      const auto g = harrow::testing::window_geometry(server_->display(), window_);
      return g && g->x == step.geometry.x && g->y == step.geometry.y && g->width == step.geometry.width &&
             g->height == step.geometry.height;
    }));
    Application_EnterIOMutex(application_);  // the state is the drawing thread's: read it between frames
    Application_EndIOMutex(application_);
  }
  EXPECT_TRUE(draw_until_logged("keyboard 65547 pressed"));
}

TEST_F(X11Panel, ClosingTheWindowEndsTheFrameLoop) {
  ASSERT_NE(open(TestPanel::synchronous()), nullptr);
  std::atomic<int> draws{0};
  std::thread loop([&] {
    while (Application_Cancelled(application_) == 0) {
      Application_Draw(application_);
      ++draws;
    }
  });
  ASSERT_TRUE(eventually([&] { return draws.load() > 3; }));
  ASSERT_TRUE(harrow::testing::send_close_request(server_->display(), window_));
  EXPECT_TRUE(eventually([&] { return Application_Cancelled(application_) != 0; }));
  loop.join();
  EXPECT_TRUE(eventually([&] { return Application_GetWindow(application_) == 0; }));
  const auto start = std::chrono::steady_clock::now();
  Application_Draw(application_);  // returns at once: no drawing thread any more
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
  // The window is gone from the server.
  EXPECT_FALSE(harrow::testing::window_geometry(server_->display(), window_).has_value());
}

TEST_F(X11Panel, KillingTheXServerLeavesTheProcessAliveAndThePanelCancelled) {
  ASSERT_NE(open(TestPanel::asynchronous()), nullptr);
  Application_Draw(application_);
  ASSERT_TRUE(eventually([] { return TestPanel::frames() > 0; }));
  server_->kill_now();
  EXPECT_TRUE(eventually([&] {
    Application_Draw(application_);
    return Application_Cancelled(application_) != 0;
  }));
  Application_Free(application_);
  application_ = nullptr;
  SUCCEED() << "still running";
}

// The server killed after a frame was shown and while the next one is built: the GL driver
// learns the window's size anew for that frame, and must not learn it from a server that is
// gone. The frame is drawn whole at the window's size (read back into the pixel cache), or
// not at all.
TEST_F(X11Panel, TheXServerKilledWhileAFrameIsBuiltLeavesThatFrameWholeOrUndrawn) {
  ASSERT_NO_FATAL_FAILURE(kill_the_server_while_a_frame_is_built());
  std::lock_guard guard(application_->frameMutex);
  ASSERT_EQ(application_->pixelCacheWidth, 768);
  ASSERT_EQ(application_->pixelCacheHeight, 400);
  // The last frame read back shows the rectangle (red) at its place over the background
  // (dark blue); pixel rows go bottom up, 4 bytes each (BGRA).
  const auto pixel = [&](int x, int y) {
    const std::uint8_t* p = &application_->pixelCache[(static_cast<std::size_t>(y) * 768 + x) * 4];
    return std::array<int, 3>{p[2], p[1], p[0]};  // red, green, blue
  };
  EXPECT_EQ(pixel(250, 200), (std::array<int, 3>{255, 0, 0}));
  const std::array<int, 3> background = pixel(50, 50);
  EXPECT_EQ(background[0], 0);
  EXPECT_EQ(background[1], 0);
  EXPECT_NEAR(background[2], 128, 1);
}

// A simulator may open the panel again after the X server it was on died. The lost connection
// is closed like any other, and the next connection of the process must not trip over what the
// X libraries kept of it (the extension records the GL driver looks up while the closed
// connection is torn down). Whether that teardown leaves a dangling record depends on stack
// garbage in Xlib, so the server is killed a few times before the last opening.
TEST_F(X11Panel, APanelOpensAndDrawsOnANewServerAfterItsServerWasKilledWhileItDrew) {
  for (int round = 0; round < 4; ++round) {
    ASSERT_NO_FATAL_FAILURE(kill_the_server_while_a_frame_is_built()) << "round " << round;
    Application_Free(application_);
    application_ = nullptr;
    TestPanel::reset_log();
    std::string error;
    server_ = harrow::testing::start_test_display(1920, 1080, &error);
    ASSERT_NE(server_, nullptr) << error;
  }
  ASSERT_NE(open(TestPanel::asynchronous()), nullptr);
  EXPECT_TRUE(eventually([&] {
    Application_Draw(application_);
    return TestPanel::frames() > 0;
  }));
  EXPECT_EQ(Application_Cancelled(application_), 0);
}

TEST_F(X11Panel, SetMousePosMovesThePointerOfTheFocusedWindow) {
  store_placement("100x100x768x400", 0);
  ASSERT_NE(open(TestPanel::asynchronous()), nullptr);
  ASSERT_TRUE(xdotool({"mousemove", "--window", std::to_string(window_), "10", "10"}));
  ASSERT_TRUE(focus());
  ASSERT_TRUE(eventually([&] { return application_->host != nullptr; }));
  Application_SetMousePos(application_, 300.0, 100.0, 0);
  EXPECT_TRUE(eventually([&] {
    const auto r = harrow::testing::run_on_display(server_->display(), {"xdotool", "getmouselocation"});
    return r.output.rfind("x:400 y:400 ", 0) == 0;  // (100 + 300, 100 + 400 - 100)
  }));
  Application_SetMousePos(application_, 0.0, 0.0, 5);  // not this panel's pointer
  {
    // Refused at once: no warp is left for the drawing thread to make later.
    std::lock_guard guard(application_->eventMutex);
    EXPECT_FALSE(application_->warpPending);
  }
  const auto r = harrow::testing::run_on_display(server_->display(), {"xdotool", "getmouselocation"});
  EXPECT_EQ(r.output.rfind("x:400 y:400 ", 0), 0u) << r.output;
}

}  // namespace
}  // namespace harrow::runtime
