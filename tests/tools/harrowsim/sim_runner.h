#ifndef HARROW_TESTS_TOOLS_HARROWSIM_SIM_RUNNER_H
#define HARROW_TESTS_TOOLS_HARROWSIM_SIM_RUNNER_H

// Runs harrowSim as a user does: a child process with its own arguments, environment and
// standard streams, stopped if it runs longer than a limit.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace harrow::test {

struct SimResult {
  int status;  // exit status; -1 when killed or not run
  std::string out;
  std::string err;
  bool timed_out = false;
};

struct SimRun {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env = {};  // added to the test's environment
  std::string stdin_file = {};                                // empty: /dev/null
  std::string stdout_file = {};                               // empty: captured into `out`
  std::string working_directory = {};                         // empty: the test's
  double timeout_seconds = 60;
  double interrupt_after_seconds = 0;  // > 0: SIGINT is sent after that long
  long file_size_limit = 0;            // > 0: the child's RLIMIT_FSIZE in bytes (as ulimit -f)
  std::string program = HARROWSIM_PROGRAM;
};

SimResult run_sim(const SimRun& run);
inline SimResult run_sim(const std::vector<std::string>& args) { return run_sim(SimRun{args}); }

std::vector<std::string> lines(const std::string& text);
std::vector<std::string> fields(const std::string& line);  // split at commas (no quoting)

// A fresh folder per test, removed afterwards.
class SimFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string file(const std::string& name, const std::string& content) const;
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

}  // namespace harrow::test

#endif
