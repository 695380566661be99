#ifndef HARROW_RUNTIME_IO_LOCK_H
#define HARROW_RUNTIME_IO_LOCK_H

// The draw lock: owned by the thread that took it, with a depth, so that the owner may take it
// again without deadlock and each lock is matched by one release. A release by a thread that
// does not hold it does nothing.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace harrow::runtime {

class IoLock {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    const auto self = std::this_thread::get_id();
    if (depth_ > 0 && owner_ == self) {
      ++depth_;
      return;
    }
    released_.wait(guard, [&] { return depth_ == 0; });
    owner_ = self;
    depth_ = 1;
  }

  bool try_lock_for(std::chrono::milliseconds timeout) {
    std::unique_lock guard(mutex_);
    const auto self = std::this_thread::get_id();
    if (depth_ > 0 && owner_ == self) {
      ++depth_;
      return true;
    }
    if (!released_.wait_for(guard, timeout, [&] { return depth_ == 0; })) {
      return false;
    }
    owner_ = self;
    depth_ = 1;
    return true;
  }

  void unlock() {
    std::unique_lock guard(mutex_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id()) {
      return;
    }
    if (--depth_ == 0) {
      owner_ = std::thread::id();
      guard.unlock();
      released_.notify_all();
    }
  }

  bool held_by_caller() const {
    std::lock_guard guard(mutex_);
    return depth_ > 0 && owner_ == std::this_thread::get_id();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::thread::id owner_;
  int depth_ = 0;
};

// A one-shot signal with auto-reset: the drawing thread signals it after window setup.
class ReadyEvent {
 public:
  void signal() {
    {
      std::lock_guard guard(mutex_);
      signalled_ = true;
    }
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock guard(mutex_);
    cv_.wait(guard, [&] { return signalled_; });
    signalled_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

}  // namespace harrow::runtime

#endif
