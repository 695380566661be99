// The panel FMU with visible = fmi2True in a real X window under an Xvfb of its own: a user who
// closes the window stops the importer cleanly, and a preferencesFile keeps its placement.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "harrow/testing/eventually.h"
#include "harrow/testing/panel_threads.h"
#include "harrow/testing/xvfb.h"
#include "panel_fmu_host.h"

namespace harrow::test {
namespace {

using namespace std::chrono_literals;

// Each test gets its own virtual X server and a loaded panel FMU; the tests start and free FMU
// instances themselves, while the fixture only loads and unloads the library and owns the server.
class PanelFmuInXWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server_ = testing::start_test_display(1280, 1024, &error);
    ASSERT_NE(server_, nullptr) << error;
    ASSERT_TRUE(fmu_.load());
  }
  void TearDown() override {
    fmu_.unload();
    server_.reset();
    // DISPLAY is removed after the server is gone, so code run later in the process does not find
    // it in the environment.
    unsetenv("DISPLAY");
  }

  // Waits for the window whose name is exactly harrowPanel (the pattern is anchored at both ends)
  // and returns its X id. If none appears, it records a non-fatal failure with the reason and
  // returns 0, which callers reject with ASSERT_NE.
  std::uint64_t panel_window() {
    std::string why;
    const auto found = testing::wait_for_window(server_->display(), {"--name", "^harrowPanel$"}, -1, &why);
    EXPECT_TRUE(found.has_value()) << why;
    return found.value_or(0);
  }

  std::unique_ptr<testing::XvfbServer> server_;
  PanelFmu fmu_;
};

// `visible` decides, whatever HARROW_HEADLESS says: the importer, not the environment, chooses.
TEST_F(PanelFmuInXWindow, VisibleDecidesBetweenAWindowAndHeadless) {
  struct Case {
    bool visible;
    const char* headless_variable;  // null: unset
    bool window;
  };
  // Both visible cases, with and without HARROW_HEADLESS=1, must open a window, and visible false
  // must not, so the variable never overrides the importer's choice.
  const Case cases[] = {{true, nullptr, true}, {true, "1", true}, {false, nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("visible ") + (c.visible ? "true" : "false") + ", HARROW_HEADLESS " +
                 (c.headless_variable != nullptr ? c.headless_variable : "unset"));
    if (c.headless_variable != nullptr) {
      // Overwrite flag 1 replaces any value left by an earlier case or by the caller's
      // environment.
      setenv("HARROW_HEADLESS", c.headless_variable, 1);
    } else {
      unsetenv("HARROW_HEADLESS");
    }
    ASSERT_TRUE(fmu_.start(c.visible));
    ASSERT_EQ(fmu_.step(), fmi2OK);
    const testing::CommandResult found =
        testing::run_on_display(server_->display(), {"xdotool", "search", "--name", "^harrowPanel$"});
    // xdotool search exits with status 0 only when it matched a window, so the status is compared
    // with whether a window is expected.
    EXPECT_EQ(found.status == 0, c.window) << found.output;
    // Each case frees its instance so that the next one starts from a fresh component.
    fmu_.free();
  }
  // Leaves the variable unset so that other tests in the process do not inherit the last case's
  // value.
  unsetenv("HARROW_HEADLESS");
}

TEST_F(PanelFmuInXWindow, ClosingTheWindowEndsTheNextStepWithDiscardAndTheTimeReached) {
  ASSERT_TRUE(fmu_.start(true));
  const std::uint64_t window = panel_window();
  ASSERT_NE(window, 0u);
  // Five steps of 0.1 bring the simulation to 0.5 before the close request is sent.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(fmu_.step(0.1), fmi2OK) << fmu_.log().all();
  }
  ASSERT_TRUE(testing::send_close_request(server_->display(), window));
  // The close reaches the drawing thread a moment later: steps go on until one sees it.
  fmi2Status status = fmi2OK;
  ASSERT_TRUE(testing::eventually([&] { return (status = fmu_.step(0.1)) != fmi2OK; }));
  // A closed window is reported as fmi2Discard, not as an error, and the FMU then reports that it
  // has terminated.
  EXPECT_EQ(status, fmi2Discard) << fmu_.log().all();
  const double reached = fmu_.time();
  fmi2Boolean terminated = fmi2False;
  EXPECT_EQ(fmu_.fmi().fmi2GetBooleanStatus(fmu_.component(), fmi2Terminated, &terminated), fmi2OK);
  EXPECT_EQ(terminated, fmi2True);
  fmi2Real last = -1.0;
  EXPECT_EQ(fmu_.fmi().fmi2GetRealStatus(fmu_.component(), fmi2LastSuccessfulTime, &last), fmi2OK);
  // The last successful time is the time the importer reached, and at least the 0.5 reached by the
  // five steps before the close; the 1e-9 allows for rounding when 0.1 is summed five times.
  EXPECT_DOUBLE_EQ(last, reached);
  EXPECT_GE(last, 0.5 - 1e-9);
  // After the discard, fmi2Terminate and freeing still succeed, and no panel thread may remain
  // running.
  EXPECT_EQ(fmu_.fmi().fmi2Terminate(fmu_.component()), fmi2OK) << fmu_.log().all();
  fmu_.free();
  EXPECT_EQ(testing::panel_thread_count(), 0);
}

// fmi2Reset resets the panel as well as its values (a toggle switched on by the user is off
// again), in the window it keeps open.
TEST_F(PanelFmuInXWindow, ResetKeepsTheWindowOpenAndResetsThePanel) {
  ASSERT_TRUE(fmu_.start(true));
  const std::uint64_t window = panel_window();
  ASSERT_NE(window, 0u);
  ASSERT_EQ(fmu_.step(), fmi2OK);
  // The toggle's centre, from the window's top left corner (the panel's y runs upwards).
  ASSERT_EQ(testing::run_on_display(server_->display(), {"xdotool", "mousemove", "--sync", "--window",
                                                         std::to_string(window), "383", "347"})
                .status,
            0);
  // Five steps with 10 ms pauses run before the press and again before the release, so both events
  // reach a panel that is being stepped.
  for (const char* action : {"mousedown", "mouseup"}) {
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(fmu_.step(), fmi2OK);
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(testing::run_on_display(server_->display(), {"xdotool", action, "1"}).status, 0);
  }
  // The click is not seen at once, so steps repeat until toggleState reads 1.
  ASSERT_TRUE(testing::eventually([&] {
    return fmu_.step() == fmi2OK && fmu_.get_boolean("toggleState") == 1;
  })) << "the click never switched the toggle on";

  // After fmi2Reset, the FMI 2.0 calling sequence requires experiment setup and initialization
  // mode again before fmi2DoStep is allowed.
  ASSERT_EQ(fmu_.fmi().fmi2Reset(fmu_.component()), fmi2OK);
  ASSERT_EQ(fmu_.fmi().fmi2SetupExperiment(fmu_.component(), fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
  ASSERT_EQ(fmu_.fmi().fmi2EnterInitializationMode(fmu_.component()), fmi2OK);
  ASSERT_EQ(fmu_.fmi().fmi2ExitInitializationMode(fmu_.component()), fmi2OK) << fmu_.log().all();
  EXPECT_EQ(panel_window(), window) << "the same window, never closed and opened again";
  for (int i = 0; i < 10; ++i) {
    // Ten steps of 0.033 from time 0; the toggle must stay off at every one, so the earlier click
    // is not applied again after the reset.
    ASSERT_EQ(fmu_.fmi().fmi2DoStep(fmu_.component(), 0.033 * i, 0.033, fmi2True), fmi2OK);
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(fmu_.get_boolean("toggleState"), 0) << "step " << i << ": the toggle is off after the reset";
  }
}

TEST_F(PanelFmuInXWindow, PreferencesFileKeepsThePlacementAndNothingIsWrittenWithoutIt) {
  // The folder name carries the process id, so runs at the same time do not share a preferences
  // file.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("harrow-panel-fmu-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string preferences = (folder / "panel.ini").string();
  ASSERT_TRUE(fmu_.start(true, {{"preferencesFile", preferences}}));
  ASSERT_NE(panel_window(), 0u);
  ASSERT_EQ(fmu_.step(), fmi2OK);
  // The file is read only after fmi2Terminate and freeing, so the placement must be on disk by
  // then.
  ASSERT_EQ(fmu_.fmi().fmi2Terminate(fmu_.component()), fmi2OK);
  fmu_.free();
  std::ifstream in(preferences);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Position"), std::string::npos) << "the placement is kept in " << preferences;
  std::filesystem::remove_all(folder);

  // Without the parameter, nothing beside the library.
  const std::filesystem::path binaries =
      std::filesystem::path(unpacked_panel()->binary(kPanelIdentifier)).parent_path();
  ASSERT_TRUE(fmu_.start(true));
  ASSERT_EQ(fmu_.step(), fmi2OK);
  fmu_.free();
  for (const auto& entry : std::filesystem::directory_iterator(binaries)) {
    EXPECT_EQ(entry.path().extension(), ".so") << entry.path() << " was written beside the library";
  }
}

}  // namespace
}  // namespace harrow::test
