#ifndef HARROW_BENCH_THREAD_CPU_H
#define HARROW_BENCH_THREAD_CPU_H

#include <cstdint>

namespace harrow::bench {

// CPU time in nanoseconds, from the scheduler's statistics, of this process's threads whose
// name starts with `prefix` (llvmpipe's rasteriser threads are "llvmpipe-N", the panel's
// drawing thread "harrow-draw"); 0 when the statistics cannot be read.
std::int64_t threads_cpu_ns(const char* prefix);

}  // namespace harrow::bench

#endif
