#ifndef HARROW_PLATFORM_WAKEUP_H
#define HARROW_PLATFORM_WAKEUP_H

// A non-blocking eventfd that wakes the drawing thread. Lives as long as its owner; signal()
// may be called from any thread, drain() only by the thread that polls it.

namespace harrow::platform {

class Wakeup {
 public:
  Wakeup();
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void signal();
  void drain();
  // Waits until signalled or timeout_ms passed (negative: no limit). True when signalled.
  bool wait(int timeout_ms);

 private:
  int fd_ = -1;
};

}  // namespace harrow::platform

#endif
