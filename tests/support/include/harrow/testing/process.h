#ifndef HARROW_TESTING_PROCESS_H
#define HARROW_TESTING_PROCESS_H

// Runs a program as a user runs it from a shell: its own process, its standard output and error
// collected apart, and a time limit after which it is killed (a program that should have ended
// at once and runs for ever fails the test instead of hanging it).

#include <chrono>
#include <string>
#include <vector>

namespace harrow::testing {

struct ProcessResult {
  bool ran = false;        // the program could be started
  bool timed_out = false;  // killed at the time limit
  int status = -1;         // exit status, or -1 when ended by a signal
  int signal = 0;          // the signal that ended it, if any
  std::string out;
  std::string err;
};

// `argv[0]` is a path. `environment` holds NAME=VALUE entries set on top of this process's
// environment, and bare NAME entries removed from it.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment = {},
                          std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace harrow::testing

#endif
