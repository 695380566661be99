// The panel program under a window manager that frames its window (twm on an Xvfb of the
// test's own): the client area opens where it was when the program last stopped, start after
// start, also after the window was moved. Skipped when twm is not installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "harrow/panel/descriptor.h"
#include "harrow/testing/eventually.h"
#include "harrow/testing/xvfb.h"
#include "preferences.h"

namespace harrow::runtime {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using harrow::testing::eventually;
using harrow::testing::ScreenPosition;

class FramedPanel : public ::testing::Test {
 protected:
  // A program run whose window is on the screen and framed.
  struct Run {
    pid_t pid = -1;
    std::uint64_t window = 0;
  };

  void SetUp() override {
    if (!harrow::testing::WindowManager::installed()) {
      GTEST_SKIP() << "twm is not installed (scripts/install-deps.sh installs it): nothing here runs "
                      "under a window manager that frames windows";
    }
    std::string error;
    server_ = harrow::testing::start_test_display(1280, 1024, &error);
    ASSERT_NE(server_, nullptr) << error;
    window_manager_ = harrow::testing::WindowManager::start(server_->display(), &error);
    ASSERT_NE(window_manager_, nullptr) << error;
    // A copy of the program of its own: its preferences file is beside it, untouched by any other
    // test and absent at first.
    char pattern[] = "/tmp/harrow_framed_panel_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    program_ = (dir_ / "harrowPanel").string();
    fs::copy_file(HARROW_PANEL_PROGRAM, program_);
  }
  void TearDown() override {
    if (run_.pid > 0)
      harrow::testing::wait_for_exit(run_.pid, 0);
    window_manager_.reset();
    server_.reset();
    if (!dir_.empty())
      fs::remove_all(dir_);
  }

  const std::string& display() const { return server_->display(); }
  // The panel's background as it appears on screen, 0xRRGGBB.
  static std::uint32_t background_colour() {
    const vgl_color& c = g_application_data.colorTable[*g_application_data.backgroundColorIndex];
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(v * 255.0f)); };
    return byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
  }
  static bool same_colour(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > 1)
        return false;
    }
    return true;
  }
  std::string stored_position() const {
    return read_preference((dir_ / "harrowPanel.ini").string(), "Window", "Position", "<none>");
  }

  // Starts the program and returns once its window is framed, on the screen and still.
  void start() {
    run_.pid = harrow::testing::start_on_display(display(), {program_, "-period", "20"});
    ASSERT_GT(run_.pid, 0);
    ASSERT_TRUE(eventually([&] {
      const auto r =
          harrow::testing::run_on_display(display(), {"xdotool", "search", "--class", "harrowPanel"});
      run_.window = std::strtoull(r.output.c_str(), nullptr, 10);
      return run_.window != 0;
    })) << "no window of the program";
    // The panel on screen: the program has placed its window itself (a move made before would be
    // undone) and runs its frames (a close request before then is a failed start).
    ASSERT_TRUE(eventually([&] {
      const auto pixel = harrow::testing::window_pixel(display(), run_.window, 2, 2);
      return pixel && same_colour(*pixel, background_colour());
    })) << "the panel was not drawn in its window";
    ASSERT_TRUE(settled()) << "the window was not framed and still within 30 s";
  }
  // Ends the run as a user does, with the window manager's close request.
  void stop() {
    ASSERT_TRUE(harrow::testing::send_close_request(display(), run_.window));
    EXPECT_EQ(harrow::testing::wait_for_exit(run_.pid, 10000), 0);
    run_ = {};
  }
  // Where the client area is: framed, viewable, and at the same place in three looks 50 ms
  // apart (the window manager and the program may still be placing it).
  bool settled() {
    int same = 0;
    return eventually([&] {
      const auto now = harrow::testing::window_on_screen(display(), run_.window);
      if (!now || !now->viewable || !now->framed) {
        same = 0;
        return false;
      }
      same = now->position == client_ ? same + 1 : 0;
      client_ = now->position;
      std::this_thread::sleep_for(50ms);
      return same >= 2;
    });
  }

  std::unique_ptr<harrow::testing::XvfbServer> server_;
  std::unique_ptr<harrow::testing::WindowManager> window_manager_;
  fs::path dir_;
  std::string program_;
  Run run_;
  ScreenPosition client_;  // the client area's screen position when last settled
};

TEST_F(FramedPanel, TheClientAreaReopensWhereItWasAlsoAfterAMove) {
  start();
  EXPECT_EQ(client_, (ScreenPosition{50, 50})) << "without preferences the client area opens at 50, 50";
  stop();
  EXPECT_EQ(stored_position(), "50x50x768x400");
  for (int again = 0; again < 2; ++again) {
    SCOPED_TRACE(again);
    start();
    EXPECT_EQ(client_, (ScreenPosition{50, 50}));
    stop();
  }

  start();
  const ScreenPosition before = client_;
  ASSERT_TRUE(harrow::testing::xdotool(display(), {"windowmove", std::to_string(run_.window), "300", "200"}));
  ASSERT_TRUE(eventually([&] { return settled() && !(client_ == before); })) << "the window did not move";
  const ScreenPosition moved = client_;
  stop();
  EXPECT_EQ(stored_position(), std::to_string(moved.x) + "x" + std::to_string(moved.y) + "x768x400");
  start();
  EXPECT_EQ(client_, moved);
  stop();
}

}  // namespace
}  // namespace harrow::runtime
