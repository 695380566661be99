// harrowPanel in a real X window under an Xvfb of its own, operated with xdotool as a user would: a
// click on the ON button and a drag of the knob's grip.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "harrow/panel/control_panel.h"
#include "harrow/panel/descriptor.h"
#include "harrow/runtime/application.h"
#include "harrow/testing/xvfb.h"

namespace {

using namespace std::chrono_literals;

class PanelInXWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server_ = harrow::testing::start_test_display(1024, 768, &error);
    ASSERT_NE(server_, nullptr) << error;
    application_ = Application_Allocate(&g_application_data, nullptr);
    ASSERT_NE(application_, nullptr);
    Application_UseSystemEvents(application_, 1);
    ASSERT_EQ(Application_CreateWindow(application_, 0), 1);
    window_ = Application_GetWindow(application_);
    ASSERT_GT(window_, 1u) << "a real X window on " << server_->display() << ", not the headless drawable";
    panel_ = static_cast<control_panel*>(Application_GetLayerContext(application_, 0));
    for (int i = 0; i < 5; ++i)
      frame();
  }
  void TearDown() override {
    Application_Free(application_);
    unsetenv("DISPLAY");
  }

  void frame() {
    Application_Draw(application_);
    std::this_thread::sleep_for(5ms);
  }

  control_panel outputs() {
    Application_EnterIOMutex(application_);
    const control_panel copy = *panel_;
    Application_EndIOMutex(application_);
    return copy;
  }

  // xdotool against our window, at a panel position (the client area is the design size).
  void xdotool(const std::vector<std::string>& arguments) {
    ASSERT_TRUE(harrow::testing::xdotool(server_->display(), arguments)) << arguments.front();
  }
  std::vector<std::string> at(float x, float y) const {
    return {"mousemove",
            "--sync",
            "--window",
            std::to_string(window_),
            std::to_string(std::lround(x)),
            std::to_string(std::lround(400 - y))};
  }

  // Frames until `done` holds; false when it still does not after 30 s of them (a watchdog: the
  // X server's events may take that long on a busy machine, never a healthy one longer).
  template <class Done>
  bool frames_until(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      frame();
      if (done())
        return true;
    }
    return done();
  }

  std::unique_ptr<harrow::testing::XvfbServer> server_;
  Application* application_ = nullptr;
  ApplicationWindow window_ = 0;
  control_panel* panel_ = nullptr;
};

TEST_F(PanelInXWindow, ClickOnTheButtonTurnsItOnAndDraggingTheGripTurnsTheKnob) {
  xdotool(at(383, 53));
  for (int i = 0; i < 3; ++i)
    frame();
  xdotool({"click", "1"});
  ASSERT_TRUE(frames_until([&] { return outputs().toggleState == 1; })) << "the click turned the button on";

  // Take the grip at the top of the knob and go once round clockwise.
  const float cx = 384.0f;
  const float cy = 199.5f;
  const float r = 37.5f;
  xdotool(at(cx, cy + r));
  for (int i = 0; i < 3; ++i)
    frame();
  xdotool({"mousedown", "1"});
  for (int i = 0; i < 3; ++i)
    frame();
  for (int step = 1; step <= 12; ++step) {
    const double a = (90.0 - 30.0 * step) * std::numbers::pi / 180.0;
    xdotool(at(cx + r * static_cast<float>(std::cos(a)), cy + r * static_cast<float>(std::sin(a))));
    for (int i = 0; i < 3; ++i)
      frame();
  }
  xdotool({"mouseup", "1"});
  EXPECT_TRUE(frames_until([&] { return outputs().infiniteKnob.memory.grabbed == 0; }));
  EXPECT_NEAR(outputs().knobValue, 50.0f, 0.5f);
}

// The background where the window shows it, as X has it on screen.
bool shows_background(const std::string& display, ApplicationWindow window) {
  const vgl_color& c = g_application_data.colorTable[127];
  const auto pixel = harrow::testing::window_pixel(display, window, 20, 20);
  if (!pixel)
    return false;
  const auto near = [](std::uint32_t channel, float value) {
    return std::abs(static_cast<int>(channel) - static_cast<int>(std::lround(value * 255))) <= 12;
  };
  return near(*pixel >> 16 & 0xFFu, c.red) && near(*pixel >> 8 & 0xFFu, c.green) &&
         near(*pixel & 0xFFu, c.blue);
}

// The panel's frames do not change, so they are not drawn; a window unmapped and mapped again has
// lost its content, and the frame after its expose draws it again.
TEST_F(PanelInXWindow, AWindowMappedAgainIsDrawnAgainWhileItsFramesAreUnchanged) {
  ASSERT_TRUE(frames_until([&] { return shows_background(server_->display(), window_); }));
  for (int i = 0; i < 10; ++i)
    frame();
  xdotool({"windowunmap", "--sync", std::to_string(window_)});
  xdotool({"windowmap", "--sync", std::to_string(window_)});
  EXPECT_TRUE(frames_until([&] { return shows_background(server_->display(), window_); }))
      << "the panel drawn again after its expose";
}

}  // namespace
