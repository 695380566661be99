#ifndef HARROW_TESTS_RELIABILITY_PROCESS_FIGURES_H
#define HARROW_TESTS_RELIABILITY_PROCESS_FIGURES_H

// What a long run must keep flat: resident memory, threads and open descriptors of this process,
// read from /proc.

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HARROW_SANITIZER_ALLOCATOR 1
// The sanitizer runtime's count of the bytes its allocator has handed out and not taken back
// (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace harrow::reliability {

// Under a sanitizer the process's resident memory holds the sanitizer's shadow memory and its
// quarantine of freed blocks, so it says nothing about harrow: only the heap in use, as the
// sanitizer's allocator counts it, is compared then.
#ifdef HARROW_SANITIZER_ALLOCATOR
inline constexpr bool kResidentMemoryComparable = false;
#else
inline constexpr bool kResidentMemoryComparable = true;
#endif

struct ProcessFigures {
  std::int64_t resident_kib = -1;
  std::int64_t threads = -1;
  std::int64_t descriptors = -1;
  std::int64_t heap_kib = -1;  // allocated and not yet freed through malloc

  std::string text() const {
    char line[160];
    std::snprintf(line, sizeof line,
                  "resident %lld KiB (heap in use %lld KiB), threads %lld, descriptors %lld",
                  static_cast<long long>(resident_kib), static_cast<long long>(heap_kib),
                  static_cast<long long>(threads), static_cast<long long>(descriptors));
    return line;
  }
};

inline ProcessFigures process_figures() {
  ProcessFigures f;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      long long value = 0;
      if (std::sscanf(line, "VmRSS: %lld", &value) == 1) {
        f.resident_kib = value;
      } else if (std::sscanf(line, "Threads: %lld", &value) == 1) {
        f.threads = value;
      }
    }
    std::fclose(status);
  }
  if (DIR* fds = opendir("/proc/self/fd")) {
    std::int64_t n = 0;
    while (const dirent* e = readdir(fds)) {
      if (e->d_name[0] != '.') {
        ++n;
      }
    }
    closedir(fds);
    f.descriptors = n - 1;  // the listing's own descriptor
  }
#ifdef HARROW_SANITIZER_ALLOCATOR
  f.heap_kib = static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
  const struct mallinfo2 heap = mallinfo2();
  f.heap_kib = static_cast<std::int64_t>((heap.uordblks + heap.hblkhd) / 1024);
#endif
  return f;
}

}  // namespace harrow::reliability

#endif
