#ifndef HARROW_TESTING_EVENTUALLY_H
#define HARROW_TESTING_EVENTUALLY_H

// Waiting for another thread or process to reach a state, polling every 2 ms.

#include <chrono>
#include <thread>

namespace harrow::testing {

// True as soon as `predicate` holds; false when it still does not after `limit`.
template <class Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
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
