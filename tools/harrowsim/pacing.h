#ifndef HARROW_TOOLS_HARROWSIM_PACING_H
#define HARROW_TOOLS_HARROWSIM_PACING_H

// Real-time pacing of a co-simulation and the interrupts that end a run between two steps.

#include <chrono>
#include <csignal>

namespace harrow::sim {

// Steps at a fixed period on a monotonic clock; a fast pacer does not wait.
class Pacer {
 public:
  Pacer(long long period_ms, bool fast);
  // Waits for the next period's start. Far behind (a stalled machine), it paces from now on
  // rather than catch up with a burst of steps.
  void wait();

 private:
  std::chrono::milliseconds period_;
  bool fast_;
  std::chrono::steady_clock::time_point next_;
};

// While it exists, SIGINT and SIGTERM only mark the run as interrupted, so that it ends after
// the current step and releases what it holds (the panel writes its snapshot, an FMU's
// unpacked folder is removed).
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  static bool interrupted();

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
};

}  // namespace harrow::sim

#endif
