// harrowPanel's command line, run as a user runs it: a wrong option value is said and the
// program stops at once with status 2, --help and -h print the usage, and arguments it does not
// know are still ignored. Each run has a time limit: a misread option used to run the panel for
// ever.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "harrow/testing/process.h"

namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

harrow::testing::ProcessResult run_panel(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), HARROW_PANEL_PROGRAM);
  return harrow::testing::run_process(arguments, {"HARROW_HEADLESS=1", "DISPLAY", "HARROW_SNAPSHOT"}, 60s);
}

TEST(PanelProgram, AWrongOptionValueIsSaidAndEndsTheProgramWithStatus2) {
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"--frames", "x"}, "harrowPanel: --frames needs a whole number of frames from 1 on, not \"x\""},
      {{"--frames", "0"}, "not \"0\""},
      {{"--frames", "-2", "-period", "0"}, "not \"-2\""},
      {{"-period", "0", "--frames"}, "--frames needs a number of frames"},
      {{"--frames", "2", "--snapshot"}, "--snapshot needs a file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const harrow::testing::ProcessResult result = run_panel(c.arguments);
    ASSERT_TRUE(result.ran);
    EXPECT_FALSE(result.timed_out) << "the panel ran on instead of refusing the command line";
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_THAT(result.err, HasSubstr("--help"));  // where to look next
    EXPECT_EQ(result.out, "");
  }
}

TEST(PanelProgram, HelpPrintsEveryOptionAndEnvironmentVariableAndExits) {
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    const harrow::testing::ProcessResult result = run_panel({"-period", "0", help});
    ASSERT_TRUE(result.ran);
    EXPECT_FALSE(result.timed_out) << "the panel ran instead of printing its usage";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, HasSubstr("Usage: harrowPanel "));
    for (const char* word :
         {"-period MS", "default 33", "--headless", "--frames N", "--snapshot FILE", "-h, --help",
          "HARROW_HEADLESS", "HARROW_SNAPSHOT", "DISPLAY", "ignored", "Exit status"}) {
      EXPECT_THAT(result.out, HasSubstr(word));
    }
  }
}

// Arguments the program does not know are ignored, as before: the panel runs its frames.
TEST(PanelProgram, UnknownArgumentsAreIgnored) {
  const harrow::testing::ProcessResult result =
      run_panel({"--verbose", "--frames", "2", "-x", "-period", "0"});
  ASSERT_TRUE(result.ran);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0) << result.err;
}

}  // namespace
