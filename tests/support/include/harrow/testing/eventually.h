#ifndef HARROW_TESTING_EVENTUALLY_H
#define HARROW_TESTING_EVENTUALLY_H

// Waiting for another thread or process to reach a state, polling every 2 ms. The limit is a
// watchdog, not a deadline of the behaviour: far above what a busy machine under a sanitizer
// takes, reached only when the state never comes.

#include <chrono>
#include <thread>

namespace harrow::testing {

// True as soon as `predicate` holds; false when it still does not after `limit`.
template <class Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (predicate()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return predicate();
}

}  // namespace harrow::testing

#endif
