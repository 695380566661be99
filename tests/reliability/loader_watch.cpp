/*
 * Outside the sanitizer builds, the exported dlopen counts each call that reaches it and forwards
 * it to the next dlopen found via RTLD_NEXT; loader_calls reads the total.
 */
#include "loader_watch.h"

#include <dlfcn.h>

#include <atomic>

namespace harrow::reliability {
namespace {
std::atomic<std::uint64_t> g_calls{0};
}  // namespace

std::uint64_t loader_calls() { return g_calls.load(); }

}  // namespace harrow::reliability

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file, int mode) {
  using Dlopen = void* (*)(const char*, int);
  // Resolved once, on the first call; a function-local static is initialised thread-safely.
  static const auto next = reinterpret_cast<Dlopen>(dlsym(RTLD_NEXT, "dlopen"));
  harrow::reliability::g_calls.fetch_add(1);
  return next(file, mode);
}
#endif
