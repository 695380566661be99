#ifndef HARROW_TESTS_FUZZ_FUZZ_REQUIRE_H
#define HARROW_TESTS_FUZZ_FUZZ_REQUIRE_H

// A property every fuzzer checks: a broken one aborts, so that the fuzzer keeps the input.

#include <cstdlib>

namespace harrow::fuzzing {

inline void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace harrow::fuzzing

#endif
