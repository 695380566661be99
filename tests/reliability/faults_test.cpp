// The real panel (program build) on a headless drawable under faults a host may bring: an I/O
// lock held for seconds, a burst of input between two frames, file writes that fail part-way,
// and a process killed while it writes its preferences. (Floating-point traps: the panel soak's
// --traps run.)

#include <dirent.h>
#include <fcntl.h>
#include <fenv.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "application_record.h"
#include "harrow/panel/control_panel.h"
#include "harrow/panel/descriptor.h"
#include "harrow/platform/files.h"
#include "harrow/runtime/application.h"
#include "preferences.h"

namespace harrow::runtime {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::MessageKind;

class HeadlessPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HARROW_HEADLESS", "1", 1);
    unsetenv("HARROW_SNAPSHOT");
  }
  void TearDown() override { Application_Free(application_); }
  void open() {
    application_ = Application_Allocate(&g_application_data, nullptr);
    ASSERT_NE(application_, nullptr);
    Application_UseSystemEvents(application_, 1);
    ASSERT_EQ(Application_CreateWindow(application_, 0), 1);
    panel_ = static_cast<control_panel*>(Application_GetLayerContext(application_, 0));
  }
  std::int32_t queued_pointer_events() {
    std::lock_guard guard(application_->eventMutex);
    return application_->mouseQueue.count;
  }
  // Client coordinates of a panel position (client origin top left).
  void pointer_at(int x, int y) {
    window_procedure(*application_, {.kind = MessageKind::kPointerMove, .x = x, .y = 400 - y});
  }
  Application* application_ = nullptr;
  control_panel* panel_ = nullptr;
};

TEST_F(HeadlessPanel, AnIoLockHeldTwoSecondsSkipsFramesWithoutBlockingAndThePanelResumes) {
  open();
  pointer_at(383, 53);
  for (int i = 0; i < 3; ++i)
    window_procedure(*application_, {.kind = MessageKind::kButtonDown, .button = 1});
  Application_Draw(application_);
  ASSERT_EQ(queued_pointer_events(), 2);
  // The simulator holds the lock until the test has drawn for two seconds, however long the
  // machine takes; its own limit only ends a draw that never gives up.
  std::mutex m;
  std::condition_variable changed;
  bool held = false;
  bool drawn = false;
  std::thread simulator([&] {
    Application_EnterIOMutex(application_);
    std::unique_lock lock(m);
    held = true;
    changed.notify_all();
    changed.wait_for(lock, 60s, [&] { return drawn; });
    Application_EndIOMutex(application_);
  });
  {
    std::unique_lock lock(m);
    changed.wait(lock, [&] { return held; });
  }
  // Every synchronous draw while the lock is held is given up after the half-second wait; one
  // that waited for the lock instead would last until the simulator's limit.
  int draws = 0;
  const auto start = std::chrono::steady_clock::now();
  while (draws < 2 || std::chrono::steady_clock::now() - start < 2s) {
    const auto t = std::chrono::steady_clock::now();
    Application_Draw(application_);
    EXPECT_LT(std::chrono::steady_clock::now() - t, 10s);
    ++draws;
  }
  EXPECT_EQ(queued_pointer_events(), 2) << "a frame was drawn while the I/O lock was held";
  {
    std::lock_guard lock(m);
    drawn = true;
  }
  changed.notify_all();
  simulator.join();
  Application_Draw(application_);
  EXPECT_EQ(queued_pointer_events(), 1);
  Application_Draw(application_);
  EXPECT_EQ(queued_pointer_events(), 0);
  EXPECT_EQ(Application_Cancelled(application_), 0u);
}

TEST_F(HeadlessPanel, A1025EventBurstBetweenTwoFramesKeepsTheFirst1024InOrder) {
  open();
  Application_Draw(application_);
  // 1025 pointer events on the toggle button: 512 clicks, then a press that does not fit.
  Application_EnterIOMutex(application_);
  pointer_at(383, 53);
  for (int i = 0; i < 1025; ++i) {
    window_procedure(*application_,
                     {.kind = i % 2 == 0 ? MessageKind::kButtonDown : MessageKind::kButtonUp, .button = 1});
    window_procedure(*application_,
                     {.kind = MessageKind::kKeyDown, .character = static_cast<std::uint32_t>('a' + i % 26)});
  }
  {
    std::lock_guard guard(application_->eventMutex);
    EXPECT_EQ(application_->mouseQueue.count, 1024);
    EXPECT_EQ(application_->keyboardQueue.count, 1024);
  }
  Application_EndIOMutex(application_);
  // One event of each kind per frame, in order: the keys arrive a..z round and round.
  for (int frame = 0; frame < 1024; ++frame) {
    Application_Draw(application_);
    if (frame % 97 == 0) {
      Application_EnterIOMutex(application_);
      const KeyboardContext* k = Application_GetKeyboardContext(application_, 0);
      EXPECT_EQ(k->key, static_cast<std::uint32_t>('a' + frame % 26)) << "frame " << frame;
      Application_EndIOMutex(application_);
    }
  }
  EXPECT_EQ(queued_pointer_events(), 0);
  // 512 clicks leave the button as it was; the dropped press cannot complete a click.
  window_procedure(*application_, {.kind = MessageKind::kButtonUp, .button = 1});
  Application_Draw(application_);
  Application_Draw(application_);
  Application_EnterIOMutex(application_);
  EXPECT_EQ(panel_->toggleState, 0);
  Application_EndIOMutex(application_);
  // And the panel still answers a click.
  window_procedure(*application_, {.kind = MessageKind::kButtonDown, .button = 1});
  window_procedure(*application_, {.kind = MessageKind::kButtonUp, .button = 1});
  for (int i = 0; i < 3; ++i)
    Application_Draw(application_);
  Application_EnterIOMutex(application_);
  EXPECT_EQ(panel_->toggleState, 1);
  Application_EndIOMutex(application_);
}

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/harrow_reliability_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string read(const std::string& p) { return platform::read_file(p).value_or("<missing>"); }
  static void write(const std::string& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }

  // Runs a program with a file-size limit and the signal dispositions a host starts with.
  struct Outcome {
    bool signalled = false;
    int code = -1;  // exit status, or the signal
  };
  static Outcome run_limited(std::vector<std::string> argv, rlim_t file_size) {
    const pid_t child = fork();
    if (child == 0) {
      signal(SIGXFSZ, SIG_DFL);
      const int null_fd = ::open("/dev/null", O_WRONLY);
      dup2(null_fd, 1);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = file_size;
      setrlimit(RLIMIT_FSIZE, &limit);
      std::vector<char*> args;
      for (auto& a : argv)
        args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    int status = 0;
    if (!reaped(child, status)) {
      ADD_FAILURE() << argv[0] << " still ran after 60 s: killed";
      return {true, SIGKILL};
    }
    if (WIFSIGNALED(status))
      return {true, WTERMSIG(status)};
    return {false, WEXITSTATUS(status)};
  }

  // Waits for a child under a watchdog; one still running at the limit is killed, and false.
  static bool reaped(pid_t child, int& status, std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return false;
      }
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

  // The next report of a looping preferences writer (see preferences_writer.cpp); 0 when the
  // writer ended or sent none within the watchdog's limit.
  static char next_report(int fd) {
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    if (poll(&p, 1, 60000) != 1 || ::read(fd, &c, 1) != 1)
      return 0;
    return c;
  }

  fs::path dir_;
};

// The program asked for a snapshot that the file-size limit cuts off: it says so and fails, the
// previous picture stays, and no partial file is left.
TEST_F(Folder, ASnapshotCutOffByTheFileSizeLimitIsReportedAndLeavesTheOldFile) {
  const std::string shot = path("shot.bmp");
  write(shot, "previous picture");
  setenv("HARROW_HEADLESS", "1", 1);
  const Outcome outcome = run_limited(
      {HARROW_PANEL_PROGRAM, "--headless", "--frames", "2", "--snapshot", shot, "-period", "0"}, 65536);
  EXPECT_FALSE(outcome.signalled) << "killed by signal " << outcome.code;
  EXPECT_EQ(outcome.code, 1);
  EXPECT_EQ(read(shot), "previous picture");
  EXPECT_EQ(entries(), std::vector<std::string>{"shot.bmp"});
  // Without the limit the same run writes the whole picture.
  const Outcome free_run =
      run_limited({HARROW_PANEL_PROGRAM, "--headless", "--frames", "2", "--snapshot", shot, "-period", "0"},
                  RLIM_INFINITY);
  EXPECT_EQ(free_run.code, 0);
  EXPECT_EQ(fs::file_size(shot), 54u + 768u * 400u * 4u);
}

TEST_F(Folder, APreferencesWriteCutOffByTheFileSizeLimitIsRefusedAndLeavesTheOldFile) {
  const std::string ini = path("harrowPanel.ini");
  const std::string old_text = "[Window]\r\nPosition=50x50x768x400\r\nState=0\r\n";
  write(ini, old_text);
  const Outcome outcome = run_limited({HARROW_PREFERENCES_WRITER, "once", ini, "100000"}, 8192);
  EXPECT_FALSE(outcome.signalled) << "killed by signal " << outcome.code;
  EXPECT_EQ(outcome.code, 3);
  EXPECT_EQ(read(ini), old_text);
  EXPECT_EQ(entries(), std::vector<std::string>{"harrowPanel.ini"});
  EXPECT_EQ(run_limited({HARROW_PREFERENCES_WRITER, "once", ini, "100"}, 8192).code, 0);
  EXPECT_EQ(read(ini), ini_set(old_text, "Window", "Position", std::string(100, '7')));
}

// A process killed at any moment while it rewrites its preferences leaves the old or the new
// file, whole, never a mixture or a cut one.
TEST_F(Folder, KilledAtRandomMomentsWhileWritingPreferencesTheFileIsAlwaysWhole) {
  const std::string ini = path("harrowPanel.ini");
  const std::string first = "[Window]\r\nState=0\r\n";
  write(ini, first);
  constexpr std::size_t kValue = 200000;
  const std::string with_a = ini_set(first, "Window", "Position", std::string(kValue, 'a'));
  const std::string with_b = ini_set(first, "Window", "Position", std::string(kValue, 'b'));
  std::mt19937 rng(17);
  int seen_first = 0;
  int seen_a = 0;
  int seen_b = 0;
  // How long the first write and a later one last here (a later one reads a large file first),
  // measured between reports; each kill lands at a random moment of the write it interrupts.
  std::chrono::microseconds lasted[2] = {1000us, 1000us};
  constexpr int kKills = 40;
  for (int i = 0; i < kKills; ++i) {
    int reports[2];
    ASSERT_EQ(pipe2(reports, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(reports[1], STDOUT_FILENO);
      execl(HARROW_PREFERENCES_WRITER, HARROW_PREFERENCES_WRITER, "loop", ini.c_str(),
            std::to_string(kValue).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(reports[1]);
    // Killed after 0, 1 or 2 finished writes.
    const int finished = static_cast<int>(rng() % 3);
    const char ready = next_report(reports[0]);
    auto last = std::chrono::steady_clock::now();
    for (int w = 0; w < finished && ready == 'r'; ++w) {
      EXPECT_NE(next_report(reports[0]), 0) << "kill " << i << ": no report of write " << w + 1;
      const auto now = std::chrono::steady_clock::now();
      lasted[std::min(w, 1)] = std::chrono::duration_cast<std::chrono::microseconds>(now - last);
      last = now;
    }
    if (ready == 'r')
      std::this_thread::sleep_for(
          std::chrono::microseconds(rng() % (lasted[std::min(finished, 1)].count() + 1)));
    kill(child, SIGKILL);
    int status = 0;
    const bool ended = reaped(child, status);
    close(reports[0]);
    ASSERT_EQ(ready, 'r') << "kill " << i << ": the writer never reported that it was in its loop";
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);
    const std::string now = read(ini);
    ASSERT_TRUE(now == first || now == with_a || now == with_b)
        << "kill " << i << ": a file of " << now.size() << " bytes that is neither old nor new";
    EXPECT_TRUE(finished == 0 || now != first) << "kill " << i << ": a finished write was lost";
    seen_first += now == first;
    seen_a += now == with_a;
    seen_b += now == with_b;
  }
  std::size_t leftovers = 0;
  for (const auto& name : entries())
    leftovers += name != "harrowPanel.ini";
  // A killed writer leaves no temporary file behind either (a kill in the instant between
  // naming the finished file and renaming it over the old one may leave one).
  EXPECT_LE(leftovers, 1u);
  std::printf(
      "%d kills: %d before the first write ended, %d with a, %d with b, %zu temporary files left; "
      "writes took %lld us (first) and %lld us (later)\n",
      kKills, seen_first, seen_a, seen_b, leftovers, static_cast<long long>(lasted[0].count()),
      static_cast<long long>(lasted[1].count()));
}

}  // namespace
}  // namespace harrow::runtime
