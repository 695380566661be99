// The curve generators on their own: GL is replaced by a counting table, so the time is the
// library's (point generation, dashes along arcs, primitive assembly, line bands).
//
// Expectations: a filled circle costs about the same whatever its size beyond 260 pixels (the
// step table caps a circle at 106 points), and a dashed arc costs in proportion to its dashes.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "gl/gl_counting_table.h"
#include "harrow/bench/panel_context.h"
#include "vgl/vgl.h"

namespace {

constexpr std::array<vgl_color, 2> kColors = {{{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}};

// The panel context on the counting GL table, at the start of a frame, for one benchmark.
class LibraryOnly {
 public:
  explicit LibraryOnly(benchmark::State& state) : ok_(harrow::bench::start_frame(state)) {
    if (ok_) {
      vglColorPointerf(kColors.data(), kColors.size());
    }
  }
  bool ok() const { return ok_; }

 private:
  harrow::bench::CountingGl counting_;  // installed before the frame starts
  bool ok_;
};

void report_gl_calls(benchmark::State& state, std::int64_t calls_before) {
  state.counters["gl_calls_per_shape"] =
      benchmark::Counter(static_cast<double>(vgl_counting::gl_call_counts.calls - calls_before),
                         benchmark::Counter::kAvgIterations);
}

void BM_FilledCircle(benchmark::State& state) {
  const LibraryOnly library(state);
  if (!library.ok()) {
    return;
  }
  const auto radius = static_cast<float>(state.range(0));
  vglIndexColori(1);
  const std::int64_t before = vgl_counting::gl_call_counts.calls;
  for (auto _ : state) {
    vgluArcSector2f(384.0f, 200.0f, radius, 0.0f, 360.0f, 0, VGLU_SECTOR_FILLED);
  }
  report_gl_calls(state, before);
}
BENCHMARK(BM_FilledCircle)->Arg(5)->Arg(40)->Arg(200)->Arg(1000)->Arg(100000);

void BM_SmoothEdgedSector(benchmark::State& state) {
  const LibraryOnly library(state);
  if (!library.ok()) {
    return;
  }
  vglIndexColori(1);
  vglEnable(VGL_POLYGON_SMOOTH);
  for (auto _ : state) {
    vgluArcSector2f(384.0f, 200.0f, 120.0f, 20.0f, 250.0f, 0, VGLU_SECTOR_FILLED);
  }
}
BENCHMARK(BM_SmoothEdgedSector);

void BM_DashedArcLine(benchmark::State& state) {
  const LibraryOnly library(state);
  if (!library.ok()) {
    return;
  }
  vglIndexColori(1);
  vglIndexLineWidthi(2);
  vglIndexLineStipplei(1);  // 12 on, 12 off
  const auto radius = static_cast<float>(state.range(0));
  for (auto _ : state) {
    vgluArcSector2f(384.0f, 200.0f, radius, 0.0f, 360.0f, 0, VGLU_SECTOR_ARC_LINE);
  }
}
BENCHMARK(BM_DashedArcLine)->Arg(40)->Arg(150);

// The capsule outline of a slider thumb: a strip with two half-circle arc edges.
void BM_RoundedStrip(benchmark::State& state) {
  const LibraryOnly library(state);
  if (!library.ok()) {
    return;
  }
  vglIndexColori(1);
  for (auto _ : state) {
    vglBegin(VGL_LINE_LOOP);
    vglVertex2f(110.0f, 100.0f);
    vglVertex2f(190.0f, 100.0f);
    vgluArcSegment(0, 180.0f);
    vglVertex2f(190.0f, 120.0f);
    vglVertex2f(110.0f, 120.0f);
    vgluArcSegment(0, 180.0f);
    vglEnd();
  }
}
BENCHMARK(BM_RoundedStrip);

void BM_FilledCrown(benchmark::State& state) {
  const LibraryOnly library(state);
  if (!library.ok()) {
    return;
  }
  vglIndexColori(1);
  for (auto _ : state) {
    vgluCrown2f(384.0f, 200.0f, 150.0f, 20.0f, -30.0f, 210.0f, 0, VGLU_CROWN_FILLED);
  }
}
BENCHMARK(BM_FilledCrown);

}  // namespace
BENCHMARK_MAIN();
