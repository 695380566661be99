#include "pacing.h"

#include <atomic>
#include <thread>

namespace harrow::sim {

namespace {

std::atomic<bool> g_interrupted{false};

extern "C" void onInterrupt(int) { g_interrupted = true; }

}  // namespace

Pacer::Pacer(long long periodMs, bool fast)
    : period_(periodMs), fast_(fast), next_(std::chrono::steady_clock::now()) {}

void Pacer::wait() {
  if (fast_)
    return;
  next_ += period_;
  const auto now = std::chrono::steady_clock::now();
  if (now > next_ + period_)
    next_ = now;
  std::this_thread::sleep_until(next_);
}

InterruptGuard::InterruptGuard() {
  g_interrupted = false;
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &oldInt_);
  sigaction(SIGTERM, &action, &oldTerm_);
}

InterruptGuard::~InterruptGuard() {
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGTERM, &oldTerm_, nullptr);
}

bool InterruptGuard::interrupted() { return g_interrupted; }

}  // namespace harrow::sim
