// The real panel (program build) on a headless drawable under faults a host may bring: an I/O
// lock held for seconds, a burst of input between two frames, file writes that fail part-way,
// and a process killed while it writes its preferences. (Floating-point traps: the panel soak's
// --traps run.)

#include <dirent.h>
#include <fcntl.h>
#include <fenv.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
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
  std::atomic<bool> held{false};
  std::thread simulator([&] {
    Application_EnterIOMutex(application_);
    held = true;
    std::this_thread::sleep_for(2s);
    Application_EndIOMutex(application_);
  });
  while (!held)
    std::this_thread::sleep_for(1ms);
  // Every synchronous draw while the lock is held is given up after the half-second wait.
  int draws = 0;
  const auto start = std::chrono::steady_clock::now();
  // Each draw gives up within about half a second; the last one starts early enough to end
  // before the lock is released.
  while (std::chrono::steady_clock::now() - start < 900ms) {
    const auto t = std::chrono::steady_clock::now();
    Application_Draw(application_);
    EXPECT_LT(std::chrono::steady_clock::now() - t, 1200ms);
    ++draws;
  }
  EXPECT_GE(draws, 2);
  EXPECT_EQ(queued_pointer_events(), 2) << "a frame was drawn while the I/O lock was held";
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
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
      return {true, WTERMSIG(status)};
    return {false, WEXITSTATUS(status)};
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
  int seen_a = 0;
  int seen_b = 0;
  constexpr int kKills = 40;
  for (int i = 0; i < kKills; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      execl(HARROW_PREFERENCES_WRITER, HARROW_PREFERENCES_WRITER, "loop", ini.c_str(),
            std::to_string(kValue).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 30000));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);
    const std::string now = read(ini);
    ASSERT_TRUE(now == first || now == with_a || now == with_b)
        << "kill " << i << ": a file of " << now.size() << " bytes that is neither old nor new";
    seen_a += now == with_a;
    seen_b += now == with_b;
  }
  // The kills landed at different moments of the loop, not all before the first write.
  EXPECT_GT(seen_a + seen_b, 0);
  std::size_t leftovers = 0;
  for (const auto& name : entries())
    leftovers += name != "harrowPanel.ini";
  // A killed writer leaves no temporary file behind either (a kill in the instant between
  // naming the finished file and renaming it over the old one may leave one).
  EXPECT_LE(leftovers, 1u);
  std::printf("%d kills: %d with a, %d with b, %zu temporary files left by killed writers\n", kKills, seen_a,
              seen_b, leftovers);
}

}  // namespace
}  // namespace harrow::runtime
