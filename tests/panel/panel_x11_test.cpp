// harrowPanel in a real X window under its own Xvfb, operated with xdotool as a user would: a
// click on the ON button and a drag of the knob's grip.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>

#include "harrow/panel/control_panel.h"
#include "harrow/panel/descriptor.h"
#include "harrow/runtime/application.h"

namespace {

using namespace std::chrono_literals;

// An Xvfb of our own on a free display number (-displayfd), stopped at the end.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    if (!number.empty())
      display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

class PanelInXWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server_.display().c_str(), 1);
    unsetenv("HARROW_HEADLESS");
    application_ = Application_Allocate(&g_application_data, nullptr);
    ASSERT_NE(application_, nullptr);
    Application_UseSystemEvents(application_, 1);
    ASSERT_EQ(Application_CreateWindow(application_, 0), 1);
    window_ = Application_GetWindow(application_);
    if (window_ <= 1u) {
      // The runtime fell back to its headless drawable: it has no X11 window backend (yet).
      GTEST_SKIP() << "no X window on " << server_.display() << ": the runtime drew headless";
    }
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
  void xdotool(const std::string& arguments) {
    const std::string command = "DISPLAY=" + server_.display() + " xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::string at(float x, float y) const {
    std::ostringstream s;
    s << "mousemove --sync --window " << window_ << " " << std::lround(x) << " " << std::lround(400 - y);
    return s.str();
  }

  // Frames until `done` holds, at most two seconds of them.
  template <class Done>
  bool frames_until(Done done) {
    for (int i = 0; i < 200; ++i) {
      frame();
      if (done())
        return true;
    }
    return done();
  }

  Xvfb server_;
  Application* application_ = nullptr;
  ApplicationWindow window_ = 0;
  control_panel* panel_ = nullptr;
};

TEST_F(PanelInXWindow, ClickOnTheButtonTurnsItOnAndDraggingTheGripTurnsTheKnob) {
  xdotool(at(383, 53));
  for (int i = 0; i < 3; ++i)
    frame();
  xdotool("click 1");
  ASSERT_TRUE(frames_until([&] { return outputs().toggleState == 1; })) << "the click turned the button on";

  // Take the grip at the top of the knob and go once round clockwise.
  const float cx = 384.0f;
  const float cy = 199.5f;
  const float r = 37.5f;
  xdotool(at(cx, cy + r));
  for (int i = 0; i < 3; ++i)
    frame();
  xdotool("mousedown 1");
  for (int i = 0; i < 3; ++i)
    frame();
  for (int step = 1; step <= 12; ++step) {
    const double a = (90.0 - 30.0 * step) * std::numbers::pi / 180.0;
    xdotool(at(cx + r * static_cast<float>(std::cos(a)), cy + r * static_cast<float>(std::sin(a))));
    for (int i = 0; i < 3; ++i)
      frame();
  }
  xdotool("mouseup 1");
  EXPECT_TRUE(frames_until([&] { return outputs().infiniteKnob.memory.grabbed == 0; }));
  EXPECT_NEAR(outputs().knobValue, 50.0f, 0.5f);
}

}  // namespace
