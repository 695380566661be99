// The display plug-in unloaded at the moments that used to hang its host: right after the frame
// that needs a new shader variant, during bursts of frames, after random numbers of frames and
// right after opening, also served with a viewer connected. Each scenario runs in a child process (reliability_unload_host) under a
// watchdog: a hang in dlclose would otherwise hang the test itself.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Outcome {
  bool hung = false;
  int status = -1;  // exit status, -1 when ended by a signal
};

Outcome run_host(const std::string& scenario, int loads, int seed, std::chrono::seconds limit) {
  const pid_t child = fork();
  if (child == 0) {
    const std::string loads_text = std::to_string(loads);
    const std::string seed_text = std::to_string(seed);
    execl(UNLOAD_HOST, UNLOAD_HOST, PNL1_LIBRARY, scenario.c_str(), loads_text.c_str(), seed_text.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  Outcome outcome;
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      outcome.hung = true;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return outcome;
    }
    std::this_thread::sleep_for(20ms);
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(PluginUnload, AtAnyMomentNeverHangsTheHostAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    const char* scenario;
    int loads;
  };
  const Case cases[] = {
      {"unloaded right after the frame that first lights the left warning", "lit", 20},
      {"30 loads of five lit frames with a NaN angle, unloaded at once", "burst", 30},
      {"random inputs, 0 to 5 frames, unloaded at once (also right after opening)", "random", 20},
      {"as random, served to a viewer connected from the opening", "served", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = run_host(c.scenario, c.loads, 1, 120s);
    EXPECT_FALSE(outcome.hung) << "the host hung";
    EXPECT_EQ(outcome.status, 0) << "the host failed or crashed (its output is above)";
  }
}

}  // namespace
