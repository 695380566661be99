// The curve generators on their own: GL is replaced by a counting table, so the time is the
// library's (point generation, dashes along arcs, primitive assembly, line bands).
//
// Expectations: a filled circle costs about the same whatever its size beyond 260 pixels (the
// step table caps a circle at 106 points), and a dashed arc costs in proportion to its dashes.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>

#include "gl/gl_table.h"
#include "harrow/testing/gl_counting_table.h"
#include "state/statemachine.h"
#include "vgl/vgl.h"

namespace {

constexpr std::array<vgl_color, 2> kColors = {{{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}};

// A context on the counting GL table, set up for one benchmark.
class LibraryOnly {
 public:
  LibraryOnly() : saved_(vgl_gl), statemachine_(std::make_unique<vgl_statemachine>()) {
    vgl_gl = harrow::testing::gl_counting_table();
    std::memset(static_cast<void*>(statemachine_.get()), 0, sizeof(vgl_statemachine));
    const vgl_init_parameters parameters{768, 400, nullptr, 0, 0, nullptr, 0};
    ok_ = vglInit(statemachine_.get(), &parameters) != 0;
    vglColorPointerf(kColors.data(), kColors.size());
  }
  ~LibraryOnly() {
    glob_pr_vglStatemachine = nullptr;
    vgl_gl = saved_;
  }
  LibraryOnly(const LibraryOnly&) = delete;
  LibraryOnly& operator=(const LibraryOnly&) = delete;
  bool ok() const { return ok_; }

 private:
  vgl_gl_table saved_;
  std::unique_ptr<vgl_statemachine> statemachine_;
  bool ok_ = false;
};

void report_gl_calls(benchmark::State& state, std::int64_t calls_before) {
  state.counters["gl_calls_per_shape"] = benchmark::Counter(
      static_cast<double>(harrow::testing::gl_call_counts.calls - calls_before), benchmark::Counter::kAvgIterations);
}

void BM_FilledCircle(benchmark::State& state) {
  LibraryOnly library;
  if (!library.ok()) {
    state.SkipWithError("vglInit failed");
    return;
  }
  const auto radius = static_cast<float>(state.range(0));
  vglIndexColori(1);
  const std::int64_t before = harrow::testing::gl_call_counts.calls;
  for (auto _ : state) {
    vgluArcSector2f(384.0f, 200.0f, radius, 0.0f, 360.0f, 0, VGLU_SECTOR_FILLED);
  }
  report_gl_calls(state, before);
}
BENCHMARK(BM_FilledCircle)->Arg(5)->Arg(40)->Arg(200)->Arg(1000)->Arg(100000);

void BM_SmoothEdgedSector(benchmark::State& state) {
  LibraryOnly library;
  if (!library.ok()) {
    state.SkipWithError("vglInit failed");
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
  LibraryOnly library;
  if (!library.ok()) {
    state.SkipWithError("vglInit failed");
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
  LibraryOnly library;
  if (!library.ok()) {
    state.SkipWithError("vglInit failed");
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
  LibraryOnly library;
  if (!library.ok()) {
    state.SkipWithError("vglInit failed");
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
