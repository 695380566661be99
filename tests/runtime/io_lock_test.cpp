// The draw lock's ownership rules.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "harrow/testing/eventually.h"
#include "io_lock.h"

namespace harrow::runtime {
namespace {

using namespace std::chrono_literals;

TEST(IoLock, OwnedCountedAndIgnoringForeignReleases) {
  IoLock lock;
  lock.lock();
  lock.lock();  // a second lock by the owner does not deadlock
  EXPECT_TRUE(lock.held_by_caller());
  std::atomic<bool> other_got_it{false};
  std::thread other([&] {
    lock.unlock();  // not the owner: nothing happens
    other_got_it = lock.try_lock_for(50ms);
  });
  other.join();
  EXPECT_FALSE(other_got_it.load());
  lock.unlock();
  EXPECT_TRUE(lock.held_by_caller());  // one release per lock
  lock.unlock();
  EXPECT_FALSE(lock.held_by_caller());
  lock.unlock();  // an extra release does nothing
  std::thread taker([&] {
    other_got_it = lock.try_lock_for(50ms);
    lock.unlock();
  });
  taker.join();
  EXPECT_TRUE(other_got_it.load());
}

TEST(IoLock, TheTimedWaitGetsTheLockWhenTheOwnerReleasesItInTime) {
  IoLock lock;
  lock.lock();
  std::atomic<bool> waiting{false};
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    waiting = true;
    got = lock.try_lock_for(60s);  // a watchdog: the release comes as soon as it waits
    if (got)
      lock.unlock();
  });
  ASSERT_TRUE(harrow::testing::eventually([&] { return waiting.load(); }));
  std::this_thread::sleep_for(50ms);  // most likely inside its wait by now; either way it must get the lock
  lock.unlock();
  waiter.join();
  EXPECT_TRUE(got.load());
}

}  // namespace
}  // namespace harrow::runtime
