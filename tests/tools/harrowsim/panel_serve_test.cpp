// harrowSim serving its panel to web browsers, with the panel FMU and with the display plug-in,
// headless: the page's address on stderr and the page there while the run goes on, asked by
// --serve or by HARROW_SERVE; a port that is taken ends the run with status 2 before any cycle.

#include "sim_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harrow/testing/served_page.h"

namespace harrow::test {
namespace {

using Clock = std::chrono::steady_clock;
// Far above any normal start or stop: a hung run fails the test instead of hanging it.
constexpr auto kWatchdog = std::chrono::seconds(30);

// harrowSim running with its standard error read as it comes, so that the test can wait for a
// line; stopped with SIGTERM (as by a user's kill) when the test is done with it.
class RunningSim {
 public:
  RunningSim(const std::vector<std::string>& args,
             const std::vector<std::pair<std::string, std::string>>& env) {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
      return;
    std::vector<std::string> argv = {HARROWSIM_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    child_ = fork();
    if (child_ == 0) {
      for (const auto& [name, value] : env)
        setenv(name.c_str(), value.c_str(), 1);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(pipe_ends[1], 2);
      std::vector<char*> raw;
      for (std::string& a : argv)
        raw.push_back(a.data());
      raw.push_back(nullptr);
      execv(raw[0], raw.data());
      _exit(127);
    }
    close(pipe_ends[1]);
    err_ = pipe_ends[0];
  }
  ~RunningSim() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (err_ >= 0)
      close(err_);
  }
  RunningSim(const RunningSim&) = delete;
  RunningSim& operator=(const RunningSim&) = delete;

  // The rest of the first line that starts with `prefix`; nothing when the program ends or the
  // watchdog runs out first.
  std::optional<std::string> wait_for_line(const std::string& prefix) {
    const auto limit = Clock::now() + kWatchdog;
    std::size_t start = 0;
    while (Clock::now() < limit) {
      for (std::size_t end; (end = text_.find('\n', start)) != std::string::npos; start = end + 1) {
        if (text_.compare(start, prefix.size(), prefix) == 0)
          return text_.substr(start + prefix.size(), end - start - prefix.size());
      }
      if (!read_some(limit))
        return std::nullopt;
    }
    return std::nullopt;
  }

  // SIGTERM, then the exit status (-1 when it did not end by itself within the watchdog).
  int stop() {
    if (child_ <= 0)
      return -1;
    kill(child_, SIGTERM);
    const auto limit = Clock::now() + kWatchdog;
    int status = 0;
    while (waitpid(child_, &status, WNOHANG) == 0) {
      if (Clock::now() > limit)
        return -1;  // the destructor kills it
      read_some(Clock::now() + std::chrono::milliseconds(50));
    }
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& err() const { return text_; }

 private:
  bool read_some(Clock::time_point limit) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
    pollfd p{err_, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
      return false;
    char buffer[1024];
    const ssize_t n = read(err_, buffer, sizeof buffer);
    if (n <= 0)
      return false;
    text_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t child_ = -1;
  int err_ = -1;
  std::string text_;
};

struct PanelKind {
  const char* name;
  const char* panel;
  const char* served_line;  // the panel's own line, up to the URL
};

const PanelKind kPanels[] = {
    {"panel FMU", PANEL_FMU, "harrowPanel.fmu: serving the panel at "},
    {"display plug-in", PNL1_LIBRARY, "PNL1_harrowPanel: serving the panel at "},
};

const std::vector<std::pair<std::string, std::string>> kHeadless = {{"HARROW_HEADLESS", "1"},
                                                                    {"LP_NUM_THREADS", "1"}};

// Each panel, asked by --serve and by HARROW_SERVE alone: the URL line, then the page there
// while the run goes on; the run ends as usual when stopped.
TEST(HarrowSimServe, ServedRunPrintsTheUrlAndAnswersThere) {
  struct Source {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
  };
  const Source sources[] = {
      {"--serve", {"--serve", "0"}, {}},
      {"--serve and --serve-view-only", {"--serve=127.0.0.1:0", "--serve-view-only"}, {}},
      {"HARROW_SERVE", {}, {{"HARROW_SERVE", "0"}}},
  };
  for (const PanelKind& kind : kPanels) {
    for (const Source& source : sources) {
      SCOPED_TRACE(std::string(kind.name) + " served by " + source.what);
      std::vector<std::string> args = {GYREX_LIBRARY, "--panel", kind.panel};
      args.insert(args.end(), source.args.begin(), source.args.end());
      auto env = kHeadless;
      env.insert(env.end(), source.env.begin(), source.env.end());
      RunningSim sim(args, env);
      const auto url = sim.wait_for_line(kind.served_line);
      ASSERT_TRUE(url) << sim.err();
      const auto port = testing::port_of_url(*url);
      ASSERT_TRUE(port) << *url;
      EXPECT_EQ(testing::http_get_status(*port), 200) << *url;
      EXPECT_EQ(sim.stop(), 0) << sim.err();
    }
  }
}

// A port in use: status 2, the reason, and no cycle run.
TEST(HarrowSimServe, BusyPortEndsTheRunWithStatusTwo) {
  const testing::BusyPort busy;
  ASSERT_NE(busy.port(), 0);
  const std::string port = std::to_string(busy.port());
  struct Case {
    const char* what;
    const char* panel;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> lines;  // pieces of stderr
  };
  const Case cases[] = {
      {"panel FMU, --serve", PANEL_FMU, {"--serve", port}, {}, {"harrowSim: cannot serve the panel: ", port}},
      {"panel FMU, HARROW_SERVE",
       PANEL_FMU,
       {},
       {{"HARROW_SERVE", port}},
       {"harrowSim: cannot serve the panel: ", port}},
      {"display plug-in, --serve",
       PNL1_LIBRARY,
       {"--serve", "127.0.0.1:" + port},
       {},
       {"PNL1_harrowPanel: cannot serve the panel: ",
        "harrowSim: cannot serve the panel at 127.0.0.1:" + port}},
      {"display plug-in, HARROW_SERVE",
       PNL1_LIBRARY,
       {},
       {{"HARROW_SERVE", port}},
       {"PNL1_harrowPanel: cannot serve the panel: ", "harrowSim: cannot serve the panel at " + port}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimRun run{{GYREX_LIBRARY, "--panel", c.panel, "-n", "3"}, kHeadless};
    run.args.insert(run.args.end(), c.args.begin(), c.args.end());
    run.env.insert(run.env.end(), c.env.begin(), c.env.end());
    const SimResult r = run_sim(run);
    EXPECT_EQ(r.status, 2) << r.err;
    for (const std::string& piece : c.lines)
      EXPECT_NE(r.err.find(piece), std::string::npos) << piece << " in:\n" << r.err;
    EXPECT_EQ(r.err.find("serving the panel at"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("cycle"), std::string::npos) << "no cycle may run: " << r.out;
  }
}

}  // namespace
}  // namespace harrow::test
