#ifndef HARROW_RUNTIME_DRAW_REQUEST_H
#define HARROW_RUNTIME_DRAW_REQUEST_H

// Waiting for a synchronous frame. The caller checks the draw-request flag at least every poll
// period, and the drawing thread wakes it as soon as it clears the flag, so the caller sees its
// frame when it is on screen rather than at the next period.

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace harrow::runtime {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

// Sleeps while `flag` holds `value`, at most `period`; returns early when woken or when the
// value has changed already.
inline void wait_while_equal(std::atomic<std::uint32_t>& flag, std::uint32_t value,
                             std::chrono::milliseconds period) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(period).count();
  const timespec timeout{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&flag), FUTEX_WAIT_PRIVATE, value, &timeout, nullptr,
          0);
}

// Clears `flag` and wakes every caller waiting on it.
inline void clear_and_wake(std::atomic<std::uint32_t>& flag) {
  flag.store(0);
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&flag), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr,
          0);
}

}  // namespace harrow::runtime

#endif
