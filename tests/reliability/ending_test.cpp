// Hosts that end while the panel is in use: returning from main, exit, _exit and the end of a
// Python interpreter, with the display plug-in opened and drawing its first frames, holding the
// I/O lock, just unloaded, and with the panel FMU instantiated and never freed, also while the
// panel is served with a browser's viewer connected; and harrowPanel sent SIGTERM during its
// first frames. Each host is a child process under a watchdog. It must
// end within its limit with the status it chose, with no sanitizer report, and leave the
// snapshot whole: the old file, or a whole new picture.
//
// HARROW_ENDING_SEEDS=N runs N seeds of random frame counts instead of the fixed cases (make soak).

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "viewer_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
// A sanitized process spends its exit checking its whole heap for leaks or races.
constexpr auto kEndingLimit = 10s;
#else
constexpr bool kSanitized = false;
constexpr auto kEndingLimit = 2s;
#endif
// Watchdogs: past these a host is called hung.
constexpr auto kStartWatchdog = 120s;
constexpr auto kEndWatchdog = 30s;
constexpr int kChosenStatus = 7;

// A child process with its standard output on a pipe and its error stream in a file.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        const std::string& error_file) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      const int err = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, STDERR_FILENO);
      for (const std::string& e : environment) {
        putenv(const_cast<char*>(e.c_str()));
      }
      std::vector<char*> args;
      for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
      }
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) {
      close(out_);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // True once the child wrote `line` on its output; false at its end or at the watchdog.
  bool said(const std::string& line, std::chrono::seconds watchdog) {
    const auto end = Clock::now() + watchdog;
    std::string text;
    while (Clock::now() < end) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) {
        continue;
      }
      char buffer[256];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) {
        return false;
      }
      text.append(buffer, static_cast<std::size_t>(n));
      if (text.find(line + "\n") != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  struct End {
    bool hung = false;
    Clock::duration took{};
    int status = -1;  // exit status, -1 when ended by a signal
    int signal = 0;
  };
  // Waits for the child's end, timed from now.
  End wait_end(std::chrono::seconds watchdog) {
    End e;
    const auto start = Clock::now();
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() - start > watchdog) {
        e.hung = true;
        return e;
      }
      std::this_thread::sleep_for(1ms);
    }
    reaped_ = true;
    e.took = Clock::now() - start;
    e.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    e.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return e;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

enum class Snapshot { kOld, kNew, kCut };

// The old bytes, a whole 768 x 400 32-bit bitmap, or anything else (cut).
Snapshot snapshot_state(const std::string& path, const std::string& old) {
  const std::string now = read_file(path);
  if (now == old) {
    return Snapshot::kOld;
  }
  const bool whole = now.size() >= 54 && now[0] == 'B' && now[1] == 'M' && le32(now, 2) == now.size() &&
                     le32(now, 18) == 768 && le32(now, 22) == 400 && now[28] == 32 &&
                     now.size() == 54 + 768u * 400u * 4u;
  return whole ? Snapshot::kNew : Snapshot::kCut;
}

const char* snapshot_name(Snapshot s) {
  return s == Snapshot::kOld ? "the old file" : s == Snapshot::kNew ? "a whole new picture" : "a cut file";
}

bool sanitizer_report(const std::string& err) {
  for (const char* word : {"Sanitizer", "runtime error:"}) {
    if (err.find(word) != std::string::npos) {
      return true;
    }
  }
  return false;
}

class EndingHosts : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("harrow-ending-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    snapshot_ = (folder_ / "snapshot.bmp").string();
    errors_ = (folder_ / "stderr.txt").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void write_old_snapshot() { std::ofstream(snapshot_, std::ios::binary) << kOldSnapshot; }
  std::string errors() const { return read_file(errors_); }

  static constexpr const char* kOldSnapshot = "the snapshot of an earlier run";
  std::filesystem::path folder_;
  std::string snapshot_;
  std::string errors_;
};

struct HostCase {
  std::string what;
  std::vector<std::string> argv;
  bool snapshot = false;  // HARROW_SNAPSHOT is set (the plug-in reads it; the FMU does not)
};

std::vector<std::string> soak_seeds() {
  if (const char* n = std::getenv("HARROW_ENDING_SEEDS"); n != nullptr && std::atoi(n) > 0) {
    std::vector<std::string> seeds;
    for (int s = 1; s <= std::atoi(n); ++s) {
      seeds.push_back(std::to_string(s));
    }
    return seeds;
  }
  return {};
}

std::vector<HostCase> host_cases() {
  const std::string host = ENDING_HOST;
  const std::string plugin = PNL1_LIBRARY;
  const std::string fmu = PANEL_FMU_BINARY;
  std::vector<HostCase> cases;
  // A few seeds each: the moment the host ends at, relative to the driver's work, varies.
  auto add = [&](const std::string& panel, const std::string& library, const std::string& ending,
                 const std::string& frames, const std::vector<std::string>& seeds) {
    for (const std::string& seed : seeds) {
      cases.push_back({panel + " " + ending + " after " + frames + " frames, seed " + seed,
                       {host, panel, library, ending, frames, seed},
                       panel != "fmu"});
    }
  };
  const std::vector<std::string> soak = soak_seeds();
  if (!soak.empty()) {
    for (const char* ending : {"return", "exit"}) {
      add("plugin", plugin, ending, "random", soak);
      add("fmu", fmu, ending, "random", soak);
    }
    return cases;
  }
  for (const char* ending : {"return", "exit"}) {
    for (const char* frames : {"0", "1", "3"}) {
      add("plugin", plugin, ending, frames, {"1", "2", "3"});
      add("fmu", fmu, ending, frames[0] == '0' ? "1" : frames, {"1", "2", "3"});
    }
    add("plugin-lockio", plugin, ending, "1", {"1", "2", "3"});
    add("plugin-lockheld", plugin, ending, "2", {"1", "2"});
    add("plugin-unload", plugin, ending, "2", {"1", "2"});
  }
  add("plugin", plugin, "_exit", "3", {"1", "2"});
  if (!kSanitized) {
    // The interpreter loads the plug-in into a process without the sanitizers' runtimes.
    for (const char* frames : {"0", "1", "3"}) {
      for (const char* seed : {"1", "2"}) {
        cases.push_back(
            {std::string("python at the interpreter's end after ") + frames + " frames, seed " + seed,
             {PYTHON3, ENDING_HOST_PY, plugin, frames, seed},
             true});
      }
    }
  }
  return cases;
}

TEST_F(EndingHosts, EndInTimeWithTheirStatusAndLeaveWholeFiles) {
  for (const HostCase& c : host_cases()) {
    SCOPED_TRACE(c.what);
    write_old_snapshot();
    std::vector<std::string> environment = {"HARROW_HEADLESS=1", "LP_NUM_THREADS=1"};
    if (c.snapshot) {
      environment.push_back("HARROW_SNAPSHOT=" + snapshot_);
    }
    Child child(c.argv, environment, errors_);
    ASSERT_GT(child.pid(), 0);
    const bool ending = child.said("ending", kStartWatchdog);
    const Child::End end = child.wait_end(kEndWatchdog);
    if (!ending || end.hung) {
      ADD_FAILURE() << (ending ? "the host still ran some time after it began to end: "
                               : "the host failed or hung before it ended: ")
                    << errors();
      continue;
    }
    EXPECT_EQ(end.status, kChosenStatus) << "ended by signal " << end.signal << "; " << errors();
    EXPECT_LE(end.took, kEndingLimit)
        << std::chrono::duration_cast<std::chrono::milliseconds>(end.took).count() << " ms";
    EXPECT_FALSE(sanitizer_report(errors())) << errors();
    const Snapshot s = snapshot_state(snapshot_, kOldSnapshot);
    EXPECT_NE(s, Snapshot::kCut) << snapshot_name(s);
    if (c.argv[3] == "_exit" || !c.snapshot) {
      EXPECT_EQ(s, Snapshot::kOld) << "no exit handler ran, yet the snapshot changed";
    }
  }
}

// The same hosts with their panel served and a viewer connected before the first frame: the
// ending stops the server too (or, after _exit, the system closes its socket), and the viewer's
// connection closes.
TEST_F(EndingHosts, EndInTimeWithAViewerConnected) {
  const std::string go = (folder_ / "viewer-connected").string();
  struct Case {
    std::string panel;
    std::string library;
    std::string ending;
    std::string frames;
  };
  const Case cases[] = {
      {"plugin", PNL1_LIBRARY, "return", "3"},  {"plugin", PNL1_LIBRARY, "exit", "0"},
      {"plugin", PNL1_LIBRARY, "exit", "3"},    {"plugin", PNL1_LIBRARY, "_exit", "3"},
      {"plugin-unload", PNL1_LIBRARY, "return", "2"}, {"plugin-lockheld", PNL1_LIBRARY, "exit", "2"},
      {"fmu", PANEL_FMU_BINARY, "return", "3"}, {"fmu", PANEL_FMU_BINARY, "exit", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel + " " + c.ending + " after " + c.frames + " frames");
    std::filesystem::remove(go);
    std::filesystem::remove(errors_);  // the URL read must be this host's
    const std::string serve = c.panel == "fmu" ? "ENDING_HOST_SERVE=127.0.0.1:0" : "HARROW_SERVE=127.0.0.1:0";
    Child child({ENDING_HOST, c.panel, c.library, c.ending, c.frames, "1"},
                {"HARROW_HEADLESS=1", "LP_NUM_THREADS=1", "ENDING_HOST_WAIT_FOR=" + go, serve}, errors_);
    ASSERT_GT(child.pid(), 0);
    const std::string said = "serving the panel at http://127.0.0.1:";
    const auto open_by = Clock::now() + kStartWatchdog;
    while (errors().find(said) == std::string::npos && Clock::now() < open_by) {
      std::this_thread::sleep_for(2ms);
    }
    const std::string err = errors();
    const std::size_t at = err.find(said);
    ASSERT_NE(at, std::string::npos) << "the panel was never served: " << err;
    const auto port = static_cast<std::uint16_t>(std::stoi(err.substr(at + said.size())));
    harrow::serve::Viewer viewer(port);
    ASSERT_EQ(viewer.open(), 101u) << err;
    std::ofstream{go} << "connected\n";

    const bool ending = child.said("ending", kStartWatchdog);
    const Child::End end = child.wait_end(kEndWatchdog);
    ASSERT_TRUE(ending && !end.hung) << "the host failed or hung: " << errors();
    EXPECT_EQ(end.status, kChosenStatus) << "ended by signal " << end.signal << "; " << errors();
    EXPECT_LE(end.took, kEndingLimit)
        << std::chrono::duration_cast<std::chrono::milliseconds>(end.took).count() << " ms";
    EXPECT_FALSE(sanitizer_report(errors())) << errors();
    // The frames drawn before the end reached the viewer; then its connection closed.
    while (viewer.read()) {
    }
  }
}

bool has_thread_named(pid_t pid, const std::string& name) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) {
    return false;
  }
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    std::string comm = read_file(tasks + "/" + entry->d_name + "/comm");
    found = found || comm == name + "\n";
  }
  closedir(dir);
  return found;
}

// SIGTERM stops the program as closing its window does: the last frame is written (or the program
// says it had none to write), and the program ends by that signal.
TEST_F(EndingHosts, PanelProgramSentSigtermDuringItsFirstFramesStopsAndWritesItsSnapshot) {
  std::mt19937 random(11);
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    write_old_snapshot();
    Child child({HARROW_PANEL_PROGRAM, "--headless", "-period", "5", "--snapshot", snapshot_},
                {"LP_NUM_THREADS=1"}, errors_);
    ASSERT_GT(child.pid(), 0);
    const auto open_by = Clock::now() + kStartWatchdog;
    while (!has_thread_named(child.pid(), "harrow-draw") && Clock::now() < open_by) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(has_thread_named(child.pid(), "harrow-draw")) << "the panel never opened: " << errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 40)(random)));
    kill(child.pid(), SIGTERM);
    const Child::End end = child.wait_end(kEndWatchdog);
    ASSERT_FALSE(end.hung) << "still running " << kEndWatchdog.count() << " s after SIGTERM";
    EXPECT_EQ(end.signal, SIGTERM) << "status " << end.status << "; " << errors();
    EXPECT_LE(end.took, kEndingLimit)
        << std::chrono::duration_cast<std::chrono::milliseconds>(end.took).count() << " ms";
    EXPECT_FALSE(sanitizer_report(errors())) << errors();
    const Snapshot s = snapshot_state(snapshot_, kOldSnapshot);
    const bool said_none = errors().find("cannot write the snapshot") != std::string::npos;
    EXPECT_TRUE(s == Snapshot::kNew || (s == Snapshot::kOld && said_none))
        << snapshot_name(s) << "; " << errors();
  }
}

}  // namespace
