#ifndef HARROW_TESTS_RELIABILITY_LOADER_WATCH_H
#define HARROW_TESTS_RELIABILITY_LOADER_WATCH_H

// Counts the calls into the dynamic loader (dlopen) made by any library of the process once
// watching has begun. The GL driver calls it when it builds a shader variant (its compiler asks
// the loader for the process's symbols): a frame that does so needs the loader's lock, which a
// host that unloads the display plug-in holds. The soak reports these calls per frame, so that a
// compile after opening is seen instead of assumed away.
//
// The executable defines dlopen itself (exported, so that the GL driver's calls reach it) and
// forwards to the C library's; not in the sanitizer builds, whose runtimes intercept dlopen.

#include <cstdint>

namespace harrow::reliability {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kLoaderWatched = false;
#else
inline constexpr bool kLoaderWatched = true;
#endif

// Calls since the process started.
std::uint64_t loader_calls();

}  // namespace harrow::reliability

#endif
