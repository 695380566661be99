// harrowSim with the panel FMU in a real X window under an Xvfb of its own.

#include <gtest/gtest.h>

#include <string>

#include "harrow/testing/xvfb.h"

namespace harrow::test {
namespace {

// A user who closes the panel FMU's window ends the run as with the display plug-in: the FMU
// discards the next step with fmi2Terminated, and harrowSim stops with status 0.
TEST(PanelFmuWindow, ClosingItEndsTheRunWithStatusZero) {
  std::string error;
  const auto server = testing::start_test_display(1280, 1024, &error);
  ASSERT_NE(server, nullptr) << error;
  const pid_t sim = testing::start_on_display(server->display(),
                                              {HARROWSIM_PROGRAM, COUNTER_FMU, "--panel", PANEL_FMU,
                                               "--connect", "angle=panel.scaleAngle", "-p", "count"},
                                              {"LP_NUM_THREADS=1"});
  ASSERT_GT(sim, 0);
  std::string why;
  const auto window = testing::wait_for_window(server->display(), {"--name", "^harrowPanel$"}, sim, &why);
  ASSERT_TRUE(window.has_value()) << "no panel window: " << why;
  ASSERT_TRUE(testing::send_close_request(server->display(), *window));
  EXPECT_EQ(testing::wait_for_exit(sim, 20000), 0);
}

}  // namespace
}  // namespace harrow::test
