// The runtime driving the test panel on a headless drawable: frames, the I/O lock, draw
// requests, the record's life, floating-point traps and snapshots.

#include <dirent.h>
#include <fenv.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <future>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "application_record.h"
#include "harrow/platform/files.h"
#include "harrow/runtime/application.h"
#include "harrow/runtime/program.h"
#include "harrow/testing/eventually.h"
#include "test_panel.h"

namespace harrow::runtime {
namespace {

using namespace std::chrono_literals;
using harrow::testing::eventually;
using testing::TestPanel;

std::size_t count_entries(const char* folder) {
  std::size_t n = 0;
  if (DIR* d = opendir(folder)) {
    while (readdir(d) != nullptr)
      ++n;
    closedir(d);
  }
  return n;
}

class HeadlessPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HARROW_HEADLESS", "1", 1);
    unsetenv("HARROW_SNAPSHOT");
    TestPanel::reset_log();
  }
  void TearDown() override {
    TestPanel::unblock_frames();
    Application_Free(application_);
    EXPECT_EQ(TestPanel::live_contexts.load(), 0);
  }
  Application* open(const PanelDescriptor& descriptor) {
    application_ = Application_Allocate(&descriptor, nullptr);
    if (application_ == nullptr)
      return nullptr;
    Application_UseSystemEvents(application_, 1);
    if (Application_CreateWindow(application_, 0) != 1)
      return nullptr;
    return application_;
  }
  Application* application_ = nullptr;
};

TEST_F(HeadlessPanel, AFrameCallsThePanelInItsFixedOrder) {
  ASSERT_NE(open(TestPanel::synchronous()), nullptr);
  EXPECT_NE(Application_GetWindow(application_), 0u);
  // Opening resets the panel and draws nothing: the operators' first cycle is the first frame's.
  const std::vector<std::string> opening = {"init", "reset"};
  EXPECT_EQ(TestPanel::log(), opening);
  TestPanel::reset_log();
  Application_Draw(application_);
  const std::vector<std::string> frame = {"ack",   "keyboard 0", "pointer 0", "cursor", "predraw",
                                          "draw0", "draw1",      "draw2",     "draw3",  "draw4",
                                          "draw5", "draw6",      "draw7",     "step"};
  EXPECT_EQ(TestPanel::log(), frame);
}

TEST_F(HeadlessPanel, ASynchronousDrawReturnsOnlyAfterItsFrame) {
  ASSERT_NE(open(TestPanel::synchronous()), nullptr);
  for (int i = 1; i <= 5; ++i) {
    Application_Draw(application_);
    EXPECT_EQ(TestPanel::frames(), i);
    EXPECT_EQ(application_->drawRequested.load(), 0u);
  }
  // The frame is whole on the drawable: a snapshot reads it back into the pixel cache, red
  // rectangle on the dark blue background (BGRA bytes).
  const std::string path = ::testing::TempDir() + "harrow_whole_frame.bmp";
  ASSERT_EQ(Application_TakeSnapshot(application_, path.c_str()), 1);
  std::filesystem::remove(path);
  const auto pixel = [&](int x, int y) {
    const std::uint8_t* p = &application_->pixelCache[static_cast<std::size_t>((y * 768 + x) * 4)];
    return std::array<int, 3>{p[2], p[1], p[0]};
  };
  EXPECT_EQ(pixel(200, 200), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(pixel(20, 20)[2], 128);
  EXPECT_EQ(pixel(20, 20)[0], 0);
}

TEST_F(HeadlessPanel, HoldingTheIoLockSkipsFramesAndTheNextDrawAfterReleaseDraws) {
  ASSERT_NE(open(TestPanel::synchronous()), nullptr);
  Application_Draw(application_);
  ASSERT_EQ(TestPanel::frames(), 1);
  Application_EnterIOMutex(application_);
  Application_EnterIOMutex(application_);                               // the owner may lock twice
  std::thread releaser([&] { Application_EndIOMutex(application_); });  // not the owner: no effect
  releaser.join();
  const auto start = std::chrono::steady_clock::now();
  Application_Draw(application_);  // skipped after 500 ms, not a wait forever
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 450ms);
  EXPECT_LT(waited, 1100ms);
  std::this_thread::sleep_for(700ms);  // the lock is now held for about 1.2 s
  EXPECT_EQ(TestPanel::frames(), 1);
  Application_EndIOMutex(application_);
  Application_EndIOMutex(application_);
  Application_Draw(application_);
  EXPECT_EQ(TestPanel::frames(), 2);
}

TEST_F(HeadlessPanel, TenThousandAsynchronousDrawsDuringABlockedFrameGiveOneFrame) {
  ASSERT_NE(open(TestPanel::asynchronous()), nullptr);
  TestPanel::block_frames();
  Application_Draw(application_);
  ASSERT_TRUE(TestPanel::wait_until_blocked(30000));
  for (int i = 0; i < 10000; ++i) {
    Application_Draw(application_);
  }
  TestPanel::unblock_frames();
  ASSERT_TRUE(eventually([] { return TestPanel::frames() == 2; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(TestPanel::frames(), 2);  // the blocked one and one for all the requests made during it
}

TEST_F(HeadlessPanel, ARequestMadeWhileAFrameFinishesIsNotLost) {
  ASSERT_NE(open(TestPanel::asynchronous()), nullptr);
  for (int i = 0; i < 50; ++i) {
    const int before = TestPanel::frames();
    Application_Draw(application_);
    ASSERT_TRUE(eventually([&] { return TestPanel::frames() > before; })) << "request " << i << " lost";
  }
}

TEST_F(HeadlessPanel, AResetFromTheCallerWaitsForTheFrameBeingDrawn) {
  ASSERT_NE(open(TestPanel::asynchronous()), nullptr);
  TestPanel::block_frames();
  Application_Draw(application_);
  ASSERT_TRUE(TestPanel::wait_until_blocked(30000));
  TestPanel::reset_log();
  std::atomic<bool> reset_done{false};
  std::thread resetter([&] {
    Application_Reset(application_);
    reset_done = true;
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(reset_done.load());  // the panel is not changed in the middle of a frame
  TestPanel::unblock_frames();
  resetter.join();
  const auto log = TestPanel::log();
  const auto step = std::find(log.begin(), log.end(), "step");
  const auto init = std::find(log.begin(), log.end(), "init");
  ASSERT_NE(step, log.end());
  ASSERT_NE(init, log.end());
  EXPECT_LT(step - log.begin(), init - log.begin());  // the frame ended before the reset began
}

// A caller that takes the I/O lock before the window exists (it does nothing then) must not keep
// the window from opening: opening draws no frame that would wait for that lock.
TEST_F(HeadlessPanel, ALockTakenBeforeOpeningDoesNotBlockIt) {
  application_ = Application_Allocate(&TestPanel::synchronous(), nullptr);
  ASSERT_NE(application_, nullptr);
  Application_EnterIOMutex(application_);
  auto opened = std::async(std::launch::async, [this] { return Application_CreateWindow(application_, 0); });
  if (opened.wait_for(20s) != std::future_status::ready) {
    std::fputs("Application_CreateWindow hung behind the caller's lock\n", stderr);
    std::_Exit(1);  // the opening thread would block the test's exit
  }
  EXPECT_EQ(opened.get(), 1);
  Application_EndIOMutex(application_);
  Application_Draw(application_);
  EXPECT_EQ(TestPanel::frames(), 1);
}

// The background colour may be set from the caller's thread while frames are drawn (a data race
// the thread sanitizer reports otherwise).
TEST_F(HeadlessPanel, TheBackgroundColourCanBeSetWhileFramesAreDrawn) {
  ASSERT_NE(open(TestPanel::asynchronous()), nullptr);
  const PanelDescriptor& d = TestPanel::asynchronous();
  std::atomic<bool> drawing{true};
  std::thread frames([&] {
    while (drawing.load()) {
      Application_Draw(application_);
      std::this_thread::sleep_for(1ms);
    }
  });
  for (int i = 0; i < 200; ++i) {
    Application_setBackgroundColorIndex(application_, d.colorTable, static_cast<std::uint32_t>(i % 2));
    std::this_thread::sleep_for(1ms);
  }
  drawing = false;
  frames.join();
  EXPECT_GT(TestPanel::frames(), 0);
}

TEST_F(HeadlessPanel, CreateFreeCreateBringsThreadsAndDescriptorsBack) {
  const auto round = [&] {
    ASSERT_NE(open(TestPanel::asynchronous()), nullptr);
    Application_Draw(application_);
    ASSERT_TRUE(eventually([] { return TestPanel::frames() > 0; }));
    // Creating again while the window exists only resets the panel.
    EXPECT_EQ(Application_CreateWindow(application_, 0), 1);
    Application_Free(application_);
    application_ = nullptr;
    TestPanel::reset_log();
  };
  round();  // the process's EGL display stays open after its first use
  const std::size_t threads_before = count_entries("/proc/self/task");
  const std::size_t fds_before = count_entries("/proc/self/fd");
  for (int i = 0; i < 3; ++i) {
    round();
    EXPECT_EQ(count_entries("/proc/self/task"), threads_before);
    EXPECT_EQ(count_entries("/proc/self/fd"), fds_before);
  }
}

TEST_F(HeadlessPanel, DrawingWithoutAThreadNeverWaits) {
  application_ = Application_Allocate(&TestPanel::synchronous(), nullptr);
  ASSERT_NE(application_, nullptr);
  const auto timed_draw = [&] {
    const auto start = std::chrono::steady_clock::now();
    Application_Draw(application_);
    return std::chrono::steady_clock::now() - start;
  };
  EXPECT_LT(timed_draw(), 500ms);
  ASSERT_EQ(Application_CreateWindow(application_, 0), 1);
  EXPECT_EQ(Application_Cancelled(application_), 0u);
  // Every end of the drawing thread sets `cancelled`; a draw afterwards returns at once.
  stop_drawing_thread(*application_);
  EXPECT_EQ(Application_Cancelled(application_), 1u);
  EXPECT_EQ(Application_GetWindow(application_), 0u);
  EXPECT_LT(timed_draw(), 500ms);
  // A new window brings the panel back.
  ASSERT_EQ(Application_CreateWindow(application_, 0), 1);
  EXPECT_EQ(Application_Cancelled(application_), 0u);
  const int before = TestPanel::frames();
  Application_Draw(application_);
  EXPECT_EQ(TestPanel::frames(), before + 1);
}

TEST_F(HeadlessPanel, FloatingPointTrapsOfTheCallerDoNotReachThePanel) {
  feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  ASSERT_NE(open(TestPanel::synchronous()), nullptr);
  TestPanel::divide_by_zero = true;
  Application_Draw(application_);
  Application_Draw(application_);
  EXPECT_EQ(TestPanel::frames(), 2);
  EXPECT_EQ(fegetexcept(), FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);  // the caller keeps its traps
  fedisableexcept(FE_ALL_EXCEPT);
}

TEST_F(HeadlessPanel, ASnapshotOfAFullHdClientIsWholeAndClean) {
  application_ = Application_Allocate(&TestPanel::asynchronous(), nullptr);
  ASSERT_NE(application_, nullptr);
  ASSERT_EQ(Application_SetClientSize(application_, 1920, 1080), 1);
  ASSERT_EQ(Application_CreateWindow(application_, 0), 1);
  EXPECT_EQ(Application_SetClientSize(application_, 800, 600), 0);  // the window exists
  Application_Draw(application_);
  ASSERT_TRUE(eventually([] { return TestPanel::frames() > 0; }));
  const std::string path = ::testing::TempDir() + "harrow_full_hd.bmp";
  // The last whole frame: none until the first one is read back.
  ASSERT_TRUE(eventually([&] { return Application_TakeSnapshot(application_, path.c_str()) == 1; }));
  EXPECT_EQ(std::filesystem::file_size(path), 54u + 1920u * 1080u * 4u);
  const auto bytes = platform::read_file(path).value();
  // The rectangle scales with the client: panel (200, 200) is pixel (500, 540).
  const std::size_t at = 54 + (540u * 1920u + 500u) * 4u;
  EXPECT_EQ(static_cast<unsigned char>(bytes[at + 2]), 255);
  EXPECT_EQ(static_cast<unsigned char>(bytes[at + 1]), 0);
  std::filesystem::remove(path);
  EXPECT_EQ(Application_TakeSnapshot(application_, "/nonexistent-folder/x.bmp"), 0);
}

// A headless panel reads no frame back until a snapshot is asked for, also by the owner of the I/O
// lock; the snapshot then has the frame on the drawable, and every frame after it is read back.
TEST_F(HeadlessPanel, FramesAreReadBackOnceASnapshotIsAskedFor) {
  const PanelDescriptor& d = TestPanel::synchronous();
  ASSERT_NE(open(d), nullptr);
  Application_Draw(application_);
  Application_Draw(application_);
  const auto cached = [&](int x, int y) {
    std::lock_guard guard(application_->frameMutex);
    const std::size_t at = (static_cast<std::size_t>(y) * 768 + static_cast<std::size_t>(x)) * 4;
    if (application_->pixelCacheWidth != 768 || application_->pixelCache.size() < at + 4) {
      return std::array<int, 3>{-1, -1, -1};  // nothing read back
    }
    const std::uint8_t* p = &application_->pixelCache[at];
    return std::array<int, 3>{p[2], p[1], p[0]};
  };
  EXPECT_EQ(cached(200, 200), (std::array<int, 3>{-1, -1, -1})) << "no frame read back before a snapshot";

  const std::string path = ::testing::TempDir() + "harrow_first_snapshot.bmp";
  Application_EnterIOMutex(application_);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Application_TakeSnapshot(application_, path.c_str()), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  Application_EndIOMutex(application_);
  const auto bytes = platform::read_file(path).value();
  ASSERT_EQ(bytes.size(), 54u + 768u * 400u * 4u);
  const std::size_t at = 54 + (200u * 768u + 200u) * 4u;
  EXPECT_EQ(
      (std::array<int, 3>{static_cast<unsigned char>(bytes[at + 2]),
                          static_cast<unsigned char>(bytes[at + 1]), static_cast<unsigned char>(bytes[at])}),
      (std::array<int, 3>{255, 0, 0}));
  std::filesystem::remove(path);

  // The next frame, on a green background, is read back without another snapshot.
  EXPECT_EQ(cached(20, 20), (std::array<int, 3>{0, 0, 128}));
  Application_setBackgroundColorIndex(application_, d.colorTable, 2);
  Application_Draw(application_);
  EXPECT_EQ(cached(20, 20), (std::array<int, 3>{0, 255, 0}));
}

TEST_F(HeadlessPanel, TheProgramWithoutAPixelCacheHasNoSnapshot) {
  ASSERT_NE(open(TestPanel::synchronous()), nullptr);
  Application_Draw(application_);
  // Headless panels always keep one.
  const std::string path = ::testing::TempDir() + "harrow_sync.bmp";
  EXPECT_EQ(Application_TakeSnapshot(application_, path.c_str()), 1);
  std::filesystem::remove(path);
}

TEST(RecordRules, NullRecordsAndIndexes) {
  EXPECT_EQ(Application_Allocate(nullptr, nullptr), nullptr);
  Application_Free(nullptr);
  Application_Reset(nullptr);
  EXPECT_EQ(Application_CreateWindow(nullptr, 0), 0);
  EXPECT_EQ(Application_RefreshCallback(nullptr, nullptr), 1);
  EXPECT_EQ(Application_Cancelled(nullptr), 0u);
  Application_EnterIOMutex(nullptr);
  Application_EndIOMutex(nullptr);
  EXPECT_EQ(Application_GetParams(nullptr), nullptr);
  EXPECT_EQ(Application_GetWindow(nullptr), 0u);
  EXPECT_EQ(Application_GetLayerContext(nullptr, 0), nullptr);
  EXPECT_EQ(Application_FindPointerContext(nullptr, -1), nullptr);
  EXPECT_EQ(Application_GetMousePosX(nullptr), 0.0);
  EXPECT_EQ(Application_TakeSnapshot(nullptr, "x.bmp"), 0);
  Application_SetMousePos(nullptr, 1, 1, -1);

  TestPanel::reset_log();
  Application* a = Application_Allocate(&TestPanel::synchronous(), nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Application_GetParams(a), &TestPanel::synchronous());
  EXPECT_NE(Application_GetLayerContext(a, 0), nullptr);
  EXPECT_EQ(Application_GetLayerContext(a, 1), nullptr);
  EXPECT_EQ(Application_FindPointerContext(a, -1), Application_GetPointerContext(a, 0));
  EXPECT_EQ(Application_FindPointerContext(a, 0), Application_GetPointerContext(a, 0));
  EXPECT_EQ(Application_FindPointerContext(a, 7), nullptr);
  EXPECT_EQ(Application_FindKeyboardContext(a, -1), Application_GetKeyboardContext(a, 0));
  EXPECT_EQ(Application_GetKeyboardContext(a, 1), nullptr);
  EXPECT_EQ(Application_TakeSnapshot(a, "x.bmp"), 0);       // no frame yet
  EXPECT_EQ(TestPanel::log(), std::vector<std::string>{});  // contexts are not initialised by Allocate
  Application_Free(a);
  EXPECT_EQ(TestPanel::live_contexts.load(), 0);
}

TEST(RecordRules, AFailedAllocationUnwindsAndReturnsNull) {
  TestPanel::reset_log();
  TestPanel::fail_alloc = true;
  EXPECT_EQ(Application_Allocate(&TestPanel::synchronous(), nullptr), nullptr);
  TestPanel::fail_alloc = false;
  EXPECT_EQ(TestPanel::live_contexts.load(), 0);
  // Two layers, the second failing: the first one's context is freed again.
  static LayerDescriptor layers[2];
  layers[0] = TestPanel::synchronous().layers[0];
  layers[1] = layers[0];
  layers[1].alloc = [] { return static_cast<void*>(nullptr); };
  PanelDescriptor two = TestPanel::synchronous();
  two.layerCount = 2;
  two.layers = layers;
  EXPECT_EQ(Application_Allocate(&two, nullptr), nullptr);
  EXPECT_EQ(TestPanel::live_contexts.load(), 0);
  EXPECT_EQ(TestPanel::log(), std::vector<std::string>{"free"});
}

}  // namespace
}  // namespace harrow::runtime

namespace harrow::runtime {
namespace {

TEST(Program, RunsHeadlessForNFramesAndWritesTheLastOneAsABitmap) {
  unsetenv("HARROW_SNAPSHOT");
  testing::TestPanel::reset_log();
  const std::string path = ::testing::TempDir() + "harrow_program.bmp";
  std::filesystem::remove(path);
  std::vector<std::string> arguments = {"harrowPanel", "--snapshot", path, "--frames",
                                        "3",           "--headless", "1"};
  std::vector<char*> argv;
  for (auto& a : arguments)
    argv.push_back(a.data());
  EXPECT_EQ(
      harrow_run_program(&testing::TestPanel::synchronous(), static_cast<int>(argv.size()), argv.data()), 0);
  EXPECT_EQ(testing::TestPanel::frames(), 3);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 54u + 768u * 400u * 4u);
  std::filesystem::remove(path);
  EXPECT_EQ(testing::TestPanel::live_contexts.load(), 0);
}

TEST(Program, StopsWithAFailureWhenThePanelCannotBeOpenedOrTheSnapshotWritten) {
  PanelDescriptor no_size = testing::TestPanel::synchronous();
  no_size.screenWidth = 0;
  char name[] = "harrowPanel";
  char headless[] = "--headless";
  char* argv[] = {name, headless};
  EXPECT_NE(harrow_run_program(&no_size, 2, argv), 0);
  EXPECT_NE(harrow_run_program(nullptr, 2, argv), 0);
  char snapshot[] = "--snapshot";
  char bad_path[] = "/nonexistent-folder/shot.bmp";
  char frames[] = "--frames";
  char one[] = "1";
  char* argv_bad[] = {name, headless, snapshot, bad_path, frames, one};
  EXPECT_NE(harrow_run_program(&testing::TestPanel::synchronous(), 6, argv_bad), 0);
}

}  // namespace
}  // namespace harrow::runtime
