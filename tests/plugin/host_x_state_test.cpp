// A simulator's own X state after the display plug-in was loaded, opened and unloaded in its
// process: its X error handlers and its current GLX context are its own again. Each case runs
// harrow_x_simulator, a host of its own, as a child process on an Xvfb of the test's own, so a
// host that crashes or hangs fails the case instead of ending the test runner.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "harrow/testing/panel_exports.h"
#include "harrow/testing/xvfb.h"

namespace harrow::testing {
namespace {

struct Scenario {
  const char* label;
  std::vector<std::string> arguments;  // the host's scenario and its cycles (the library follows)
  const char* expected;                // the host's last line when its own state survived
};

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.label; }

class HostXState : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    std::string error;
    server_ = XvfbServer::start(1024, 768, &error);
    ASSERT_NE(server_, nullptr) << error;
    unsetenv("HARROW_HEADLESS");  // the host inherits the environment: the panel in a window
    unsetenv("HARROW_SNAPSHOT");
    // A copy of the library of the test's own, so its preferences file is its own.
    directory_ = std::filesystem::temp_directory_path() /
                 ("harrow-x-state-" + std::to_string(getpid()) + "-" + GetParam().label);
    std::filesystem::create_directories(directory_);
    library_ = copy_panel_plugin(PNL1_LIBRARY, directory_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  std::unique_ptr<XvfbServer> server_;
  std::filesystem::path directory_;
  std::string library_;
};

TEST_P(HostXState, SurvivesThePlugin) {
  std::vector<std::string> argv = {HARROW_X_SIMULATOR, GetParam().arguments[0], library_};
  argv.insert(argv.end(), GetParam().arguments.begin() + 1, GetParam().arguments.end());
  const CommandResult host = run_on_display(server_->display(), argv);
  const bool survived = host.status == 0 && host.output.find(GetParam().expected) != std::string::npos &&
                        host.output.find("FAILED") == std::string::npos;
  EXPECT_TRUE(survived) << "status " << host.status << " (-1: a crash or a hang), the host said:\n"
                        << host.output;
}

constexpr const char* kIoHandlerCalled = "ok: the host's I/O error handler was called";

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostXState,
    ::testing::Values(
        // Handlers installed before the first load: ours go on top and must be taken off, so
        // that Xlib never calls into the unloaded library.
        Scenario{"HandlersBeforeOneLoad", {"handler-before", "1"}, kIoHandlerCalled},
        Scenario{"HandlersBeforeTwoLoads", {"handler-before", "2"}, kIoHandlerCalled},
        // Handlers installed over ours while the plug-in is open: they must stay.
        Scenario{"HandlersOverThePanels", {"handler-after"}, kIoHandlerCalled},
        // A context current on the thread that unloads: only the panel's may be released.
        Scenario{
            "OwnGlxContext", {"glx-context"}, "ok: the host's context is current and draws after unloading"}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace harrow::testing
