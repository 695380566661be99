// The drawing thread's wake-up: a non-blocking eventfd. Writes add to its counter, so any number
// of signals before the drawing thread wakes is one wake-up.

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "harrow/platform/wakeup.h"

namespace harrow::platform {

Wakeup::Wakeup() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Wakeup::~Wakeup() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

void Wakeup::signal() {
  if (fd_ < 0) {
    return;
  }
  const std::uint64_t one = 1;
  // EAGAIN means the counter is full: the reader is woken anyway.
  while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void Wakeup::drain() {
  if (fd_ < 0) {
    return;
  }
  std::uint64_t value = 0;
  while (read(fd_, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

bool Wakeup::wait(int timeout_ms) {
  if (fd_ < 0) {
    return false;
  }
  pollfd p{fd_, POLLIN, 0};
  int n = 0;
  do {
    n = poll(&p, 1, timeout_ms);
  } while (n < 0 && errno == EINTR);
  return n > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace harrow::platform
