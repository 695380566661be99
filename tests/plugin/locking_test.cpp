// The I/O lock between the simulator's thread and the panel's drawing thread, and the library's
// life: these tests also run under the thread sanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <random>
#include <thread>

#include "harrow/testing/eventually.h"
#include "harrow/testing/panel_threads.h"
#include "plugin_host.h"

namespace harrow::testing {
namespace {

using namespace std::chrono_literals;

class PluginLocking : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HARROW_HEADLESS", "1", 1);
    unsetenv("HARROW_SNAPSHOT");
    ASSERT_TRUE(plugin_.load());
    ASSERT_EQ(plugin_.x.init(), 1);
  }

  PanelPlugin plugin_;
};

TEST_F(PluginLocking, TwoHundredCyclesOfLockWriteDrawWithRandomHoldTimes) {
  std::mt19937 random(15);
  std::uniform_int_distribution<int> hold_us(0, 3000);
  for (int cycle = 0; cycle < 200; ++cycle) {
    plugin_.x.lockio();
    control_panel& p = *plugin_.io();
    // Under the lock the record is the simulator's alone: no frame changes it meanwhile.
    const float knob = p.knobValue;
    const std::uint8_t toggle = p.toggleState;
    p.mode = cycle % 3;
    p.leftWarning = static_cast<std::uint8_t>(cycle & 1);
    p.rightWarning = static_cast<std::uint8_t>((cycle >> 1) & 1);
    p.scaleAngle = static_cast<float>(cycle) * 7.5f;
    std::this_thread::sleep_for(std::chrono::microseconds(hold_us(random)));
    EXPECT_EQ(p.knobValue, knob);
    EXPECT_EQ(p.toggleState, toggle);
    EXPECT_EQ(p.mode, cycle % 3);
    ASSERT_EQ(plugin_.x.draw(), 0);
    if (cycle % 50 == 0) {
      ASSERT_TRUE(plugin_.draw_and_wait()) << "cycle " << cycle;
    }
  }
  ASSERT_TRUE(plugin_.draw_and_wait());
  const control_panel last = plugin_.read();
  EXPECT_EQ(last.scaleAngle, 199 * 7.5f);
  EXPECT_EQ(last.knobValue, 0.0f) << "no input, no knob movement";
  EXPECT_EQ(plugin_.x.cancelled(), 0);
}

TEST_F(PluginLocking, AHoldLongerThanTheFrameWaitSkipsTheFrameAndTheNextDrawDraws) {
  ASSERT_TRUE(plugin_.draw_and_wait());
  plugin_.x.lockio();
  plugin_.io()->infiniteKnob.gripSize = -1.0f;
  // Another thread requests a frame while this one holds the lock (its release does nothing:
  // the lock is not its own).
  std::thread requester([&] { plugin_.x.draw(); });
  requester.join();
  std::this_thread::sleep_for(1300ms);
  EXPECT_EQ(plugin_.io()->infiniteKnob.gripSize, -1.0f) << "no frame while the lock is held";
  plugin_.x.unlockio();
  std::this_thread::sleep_for(300ms);
  plugin_.x.lockio();
  EXPECT_EQ(plugin_.io()->infiniteKnob.gripSize, -1.0f) << "the frame was skipped, not delayed";
  plugin_.x.unlockio();
  EXPECT_EQ(plugin_.x.cancelled(), 0);
  ASSERT_TRUE(plugin_.draw_and_wait()) << "the next __draw draws";
}

TEST_F(PluginLocking, LockIsReentrantForItsOwnerAndEachLockNeedsOneRelease) {
  plugin_.x.lockio();
  plugin_.x.lockio();
  plugin_.io()->infiniteKnob.gripSize = -1.0f;
  plugin_.x.draw();  // one release of two: frames still wait
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(plugin_.io()->infiniteKnob.gripSize, -1.0f);
  plugin_.x.unlockio();
  ASSERT_TRUE(plugin_.draw_and_wait());
}

// A simulator that takes the I/O lock before opening the panel (the lock does nothing until the
// window exists): __init must still return.
TEST(PluginLife, LockioBeforeInitDoesNotHangInit) {
  setenv("HARROW_HEADLESS", "1", 1);
  unsetenv("HARROW_SNAPSHOT");
  PanelPlugin plugin;
  ASSERT_TRUE(plugin.load());
  plugin.x.lockio();
  auto opened = std::async(std::launch::async, [&] { return plugin.x.init(); });
  if (opened.wait_for(20s) != std::future_status::ready) {
    std::fputs("__init hung behind the simulator's __lockio\n", stderr);
    std::_Exit(1);  // the unload would wait for the opening thread
  }
  EXPECT_EQ(opened.get(), 1);
  plugin.x.unlockio();
  EXPECT_TRUE(plugin.draw_and_wait());
}

TEST(PluginLife, LoadInitUnloadTwentyTimesReleasesThreadsAndDescriptors) {
  setenv("HARROW_HEADLESS", "1", 1);
  unsetenv("HARROW_SNAPSHOT");
  int threads = 0;
  int descriptors = 0;
  for (int cycle = 0; cycle < 20; ++cycle) {
    SCOPED_TRACE(cycle);
    PanelPlugin plugin;
    ASSERT_TRUE(plugin.load());
    ASSERT_NE(plugin.x.control_panel(), 0u);
    ASSERT_EQ(plugin.x.init(), 1);
    plugin.write_inputs([&](control_panel& p) { p.mode = cycle % 3; });
    ASSERT_TRUE(plugin.draw_and_wait());
    if (cycle % 2 == 1) {
      plugin.x.draw();  // leave a request pending for the unload
    }
    plugin.unload();
    ASSERT_FALSE(PanelPlugin::resident());
    // The released drawing thread releases its window, context and descriptors and ends soon
    // after the unload; the GL driver keeps worker threads once a context has existed, so the
    // rest is counted from the first cycle.
    EXPECT_TRUE(eventually([] { return panel_thread_count() == 0; }));
    if (cycle == 0) {
      threads = thread_count();
      descriptors = descriptor_count();
    } else {
      EXPECT_TRUE(eventually([&] { return thread_count() == threads && descriptor_count() == descriptors; }))
          << thread_count() << " threads, " << descriptor_count() << " descriptors";
    }
  }
}

}  // namespace
}  // namespace harrow::testing
