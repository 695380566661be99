// The frame workload of frame_workload.h.
//
// BM_FrameWorkload_LibraryOnly runs it with every GL entry point replaced by a counter, so its
// CPU time is the library's own and its counters are the GL calls one workload makes.
// BM_FrameWorkload_Mesa runs it on the headless Mesa context; glFinish is outside the timing.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "frame_workload.h"
#include "gl/gl_counting_table.h"
#include "gl/gl_table.h"
#include "harrow/bench/panel_context.h"
#include "vgl/vgl.h"

namespace {

using namespace harrow::bench::frame_workload;

void BM_FrameWorkload_LibraryOnly(benchmark::State& state) {
  if (!harrow::bench::start_frame(state)) {
    return;
  }
  install_tables();
  using vgl_counting::gl_call_counts;
  {
    const harrow::bench::CountingGl counting;
    gl_call_counts = {};
    for (auto _ : state) {
      draw_workload();
    }
  }
  const auto workloads = static_cast<double>(state.iterations());
  state.counters["gl_calls"] = static_cast<double>(gl_call_counts.calls) / workloads;
  state.counters["gl_draws"] = static_cast<double>(gl_call_counts.draws) / workloads;
  state.counters["primitives"] = kSingleLines + kStrips + kLoops + kDashedLines + kPolygons;
}

void BM_FrameWorkload_Mesa(benchmark::State& state) {
  if (!harrow::bench::start_frame(state)) {
    return;
  }
  install_tables();
  for (auto _ : state) {
    draw_workload();
    state.PauseTiming();
    vgl_gl_system.Finish();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_FrameWorkload_LibraryOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWorkload_Mesa)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
