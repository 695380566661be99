// The real panel (program build) in a window on its own Xvfb: the window closed while a
// synchronous draw waits for its frame, also while the host holds the I/O lock.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "harrow/panel/descriptor.h"
#include "harrow/runtime/application.h"
#include "harrow/testing/eventually.h"
#include "harrow/testing/xvfb.h"

namespace {

using namespace std::chrono_literals;
using harrow::testing::eventually;

class PanelWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server_ = harrow::testing::start_test_display(1280, 1024, &error);
    ASSERT_NE(server_, nullptr) << error;
  }
  std::unique_ptr<harrow::testing::XvfbServer> server_;
};

TEST_F(PanelWindow, ClosingTheWindowDuringSynchronousDrawsEndsEveryWait) {
  for (const bool hold_io_lock : {false, true}) {
    SCOPED_TRACE(hold_io_lock ? "with the I/O lock held" : "frames drawing");
    Application* a = Application_Allocate(&g_application_data, nullptr);
    ASSERT_NE(a, nullptr);
    Application_UseSystemEvents(a, 1);
    ASSERT_EQ(Application_CreateWindow(a, 0), 1);
    const ApplicationWindow window = Application_GetWindow(a);
    ASSERT_GT(window, 1u);
    std::atomic<int> draws{0};
    std::atomic<bool> in_draw{false};
    std::thread host([&] {
      while (Application_Cancelled(a) == 0) {
        in_draw = true;
        Application_Draw(a);
        in_draw = false;
        ++draws;
      }
    });
    ASSERT_TRUE(eventually([&] { return draws.load() > 2; }));
    if (hold_io_lock) {
      Application_EnterIOMutex(a);  // the frames now wait for the lock, and give up
      ASSERT_TRUE(eventually([&] { return in_draw.load(); }));
    }
    ASSERT_TRUE(harrow::testing::send_close_request(server_->display(), window));
    const auto closed = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually([&] { return Application_Cancelled(a) != 0; }));
    host.join();
    EXPECT_LT(std::chrono::steady_clock::now() - closed, 3s);
    if (hold_io_lock)
      Application_EndIOMutex(a);
    const auto start = std::chrono::steady_clock::now();
    Application_Draw(a);  // no drawing thread any more: returns at once
    EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
    Application_Free(a);
  }
}

}  // namespace
