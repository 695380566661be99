/*
 * Paces co-simulation steps on the steady clock and turns SIGINT and SIGTERM into a flag polled
 * between steps. That flag is one process-wide atomic: the signal handler sets it, and each
 * InterruptGuard clears it on construction.
 */
#include "pacing.h"

#include <atomic>
#include <thread>

namespace harrow::sim {

namespace {

std::atomic<bool> g_interrupted{false};

extern "C" void on_interrupt(int) { g_interrupted = true; }

}  // namespace

Pacer::Pacer(long long period_ms, bool fast)
    : period_(period_ms), fast_(fast), next_(std::chrono::steady_clock::now()) {}

void Pacer::wait() {
  if (fast_)
    return;
  // With a 33 ms period, the target moves 33 ms per call; if the clock is more than one period
  // past the new target, pacing restarts from now instead of catching up.
  next_ += period_;
  const auto now = std::chrono::steady_clock::now();
  if (now > next_ + period_)
    next_ = now;
  std::this_thread::sleep_until(next_);
}

InterruptGuard::InterruptGuard() {
  g_interrupted = false;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &old_int_);
  sigaction(SIGTERM, &action, &old_term_);
}

InterruptGuard::~InterruptGuard() {
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
}

bool InterruptGuard::interrupted() { return g_interrupted; }

}  // namespace harrow::sim
