// The display plug-in in a real X window under an Xvfb of its own, operated with xdotool as a user
// would while the test drives the panel through the seven exports as a simulator does. Each test
// loads its own copy of the library from a directory of its own, so its preferences file is its own.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>

#include "harrow/testing/eventually.h"
#include "harrow/testing/xvfb.h"
#include "plugin_host.h"

namespace harrow::testing {
namespace {

using namespace std::chrono_literals;

class PluginInXWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server_ = start_test_display(1280, 1024, &error);
    ASSERT_NE(server_, nullptr) << error;
    directory_ = std::filesystem::temp_directory_path() / ("harrow-plugin-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory_);
    library_ = copy_panel_plugin(PNL1_LIBRARY, directory_);
    ASSERT_TRUE(plugin_.load(library_.c_str()));
    ASSERT_EQ(plugin_.x.init(), 1);
    std::string why;
    const auto found = wait_for_window(server_->display(), {"--name", "^harrowPanel$"}, -1, &why);
    ASSERT_TRUE(found.has_value()) << why;
    window_ = *found;
    ASSERT_TRUE(plugin_.draw_and_wait());  // a first frame
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(window_)}));
  }
  void TearDown() override {
    plugin_.unload();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
    server_.reset();
    unsetenv("DISPLAY");
  }

  bool xdotool(const std::vector<std::string>& arguments) {
    return harrow::testing::xdotool(server_->display(), arguments);
  }
  // The pointer to a panel position (the client area has the design size; y up from its bottom).
  bool pointer_to(double x, double y) {
    return xdotool({"mousemove", "--sync", "--window", std::to_string(window_),
                    std::to_string(std::lround(x)), std::to_string(std::lround(400 - y))});
  }

  // Simulation cycles (lock, read, draw) until `done` holds for the record read under the lock.
  template <class Done>
  bool cycles_until(Done done, std::chrono::milliseconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      plugin_.x.lockio();
      const bool ok = done(*plugin_.io());
      plugin_.x.draw();
      if (ok) {
        return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  void cycles(int n) {
    for (int i = 0; i < n; ++i) {
      plugin_.x.lockio();
      plugin_.x.draw();
      std::this_thread::sleep_for(10ms);
    }
  }

  bool click_toggle() {
    return pointer_to(383, 53) && (cycles(3), xdotool({"mousedown", "1"})) &&
           (cycles(5), xdotool({"mouseup", "1"}));
  }

  std::unique_ptr<XvfbServer> server_;
  std::filesystem::path directory_;
  std::string library_;
  PanelPlugin plugin_;
  unsigned long long window_ = 0;
};

TEST_F(PluginInXWindow, AClickOnTheToggleSetsToggleState) {
  ASSERT_TRUE(click_toggle());
  EXPECT_TRUE(cycles_until([](const control_panel& p) { return p.toggleState == 1; }));
  cycles(20);
  EXPECT_EQ(plugin_.read().toggleState, 1) << "stays on after the click";
  ASSERT_TRUE(click_toggle());
  EXPECT_TRUE(cycles_until([](const control_panel& p) { return p.toggleState == 0; })) << "a second click";
}

TEST_F(PluginInXWindow, DraggingTheKnobChangesKnobValueOnlyWhileTheToggleIsOn) {
  const double cx = 384;
  const double cy = 200;
  const double r = 37.5;
  auto drag_grip_half_round = [&] {
    ASSERT_TRUE(pointer_to(cx, cy + r));
    cycles(3);
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    cycles(3);
    for (int step = 1; step <= 6; ++step) {
      const double a = (90.0 - 30.0 * step) * std::numbers::pi / 180.0;
      ASSERT_TRUE(pointer_to(cx + r * std::cos(a), cy + r * std::sin(a)));
      cycles(3);
    }
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    cycles(3);
  };
  drag_grip_half_round();
  EXPECT_EQ(plugin_.read().knobValue, 0.0f) << "the knob is disabled while the toggle is off";
  ASSERT_TRUE(click_toggle());
  ASSERT_TRUE(cycles_until([](const control_panel& p) { return p.toggleState == 1; }));
  drag_grip_half_round();
  const float value = plugin_.read().knobValue;
  EXPECT_NE(value, 0.0f);
  // Half a turn clockwise of a knob with 50 per turn.
  EXPECT_NEAR(std::fabs(value), 25.0f, 2.0f) << value;
}

TEST_F(PluginInXWindow, ClosingTheWindowCancelsThePanelAndLaterDrawsReturnAtOnce) {
  EXPECT_EQ(plugin_.x.cancelled(), 0);
  ASSERT_TRUE(send_close_request(server_->display(), window_));
  ASSERT_TRUE(cycles_until([&](const control_panel&) { return plugin_.x.cancelled() != 0; }));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) {
    plugin_.x.lockio();
    EXPECT_EQ(plugin_.x.draw(), 0);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_NE(plugin_.x.cancelled(), 0);
  EXPECT_NE(plugin_.x.control_panel(), 0u) << "the record stays until the library goes";
  plugin_.unload();
  EXPECT_FALSE(PanelPlugin::resident(library_.c_str()));
  EXPECT_TRUE(std::filesystem::exists(directory_ / "PNL1_harrowPanel.ini"))
      << "preferences beside the library";
}

// A simulator that unloads right after the user moved the window finds the new placement on disk
// when the unload returns, whatever the drawing thread is doing. Here the thread waits for the
// I/O lock the simulator holds, and the preferences writer, which has taken the move, is held
// where it reads the old file (the test holds a lease on it) until the unload returns or has
// clearly waited for it. An unload that left the placement to the writer returns with the old
// file still on disk.
TEST_F(PluginInXWindow, UnloadRightAfterAMoveFindsTheNewPlacementOnDisk) {
  const std::filesystem::path ini = directory_ / "PNL1_harrowPanel.ini";
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(ini); })) << "the opening placement";
  const auto previous = signal(SIGIO, SIG_IGN);  // the lease's break is read with F_GETLEASE
  const int fd = open(ini.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fcntl(fd, F_SETLEASE, F_WRLCK), 0) << std::strerror(errno);
  ASSERT_TRUE(xdotool({"windowmove", "--sync", std::to_string(window_), "321", "234"}));
  // The writer opens the file to keep its other sections: the lease is being broken.
  EXPECT_TRUE(eventually([&] { return fcntl(fd, F_GETLEASE) != F_WRLCK; })) << "the move was never written";
  plugin_.x.lockio();  // the drawing thread's next frame waits for it
  std::atomic<bool> unloaded{false};
  std::string on_disk_at_unload;
  std::thread unloader([&] {
    plugin_.unload();
    std::ifstream in(ini);
    on_disk_at_unload.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    unloaded = true;
  });
  // An unload that waits for the writer does not return while the lease holds it.
  eventually([&] { return unloaded.load(); }, 1s);
  fcntl(fd, F_SETLEASE, F_UNLCK);
  close(fd);
  unloader.join();
  signal(SIGIO, previous);
  EXPECT_NE(on_disk_at_unload.find("Position=321x234x768x400"), std::string::npos) << on_disk_at_unload;
}

TEST_F(PluginInXWindow, TheWindowStaysResponsiveWhileTheSimulatorHoldsTheLockLong) {
  plugin_.x.lockio();
  plugin_.x.unlockio();
  plugin_.x.lockio();
  plugin_.io()->infiniteKnob.gripSize = -1.0f;
  std::thread requester([&] { plugin_.x.draw(); });  // a frame requested during the hold
  requester.join();
  std::this_thread::sleep_for(700ms);
  // The drawing thread has given up that frame and still handles the window's messages.
  ASSERT_TRUE(send_close_request(server_->display(), window_));
  EXPECT_TRUE(eventually([&] { return plugin_.x.cancelled() != 0; }))
      << "the close was handled while the lock was held";
  EXPECT_EQ(plugin_.io()->infiniteKnob.gripSize, -1.0f) << "no frame drawn under the simulator's lock";
  plugin_.x.unlockio();
}

TEST_F(PluginInXWindow, AHoldLongerThanTheFrameWaitSkipsThatFrameAndTheNextDrawDraws) {
  plugin_.x.lockio();
  plugin_.io()->infiniteKnob.gripSize = -1.0f;
  std::thread requester([&] { plugin_.x.draw(); });
  requester.join();
  std::this_thread::sleep_for(1200ms);
  plugin_.x.unlockio();
  EXPECT_EQ(plugin_.x.cancelled(), 0);
  EXPECT_TRUE(plugin_.draw_and_wait());
}

TEST_F(PluginInXWindow, UnloadWithTheWindowOpenClosesItAndALaterLoadOpensItAgain) {
  cycles(5);
  plugin_.x.lockio();
  plugin_.x.draw();
  plugin_.unload();
  EXPECT_FALSE(PanelPlugin::resident(library_.c_str()));
  // The drawing thread closes the window once it has ended its frame.
  CommandResult left;
  EXPECT_TRUE(eventually([&] {
    left = run_on_display(server_->display(), {"xdotool", "search", "--name", "^harrowPanel$"});
    return left.status != 0;
  })) << "a window is left: "
      << left.output;
  ASSERT_TRUE(plugin_.load(library_.c_str()));
  ASSERT_EQ(plugin_.x.init(), 1);
  EXPECT_EQ(plugin_.x.cancelled(), 0);
  EXPECT_TRUE(plugin_.draw_and_wait());
}

}  // namespace
}  // namespace harrow::testing
