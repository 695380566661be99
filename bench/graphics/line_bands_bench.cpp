// Wide smooth lines drawn through Mesa, their bands filled or drawn as whole sub-lines (the
// internal switch the picture tests compare against), for a range of widths and segment
// lengths: where filling a band pays, and by how much. Each iteration draws 40 zigzag strips
// across the panel and waits for GL to finish, so the times include the rasterizer's work.

#include <benchmark/benchmark.h>

#include <array>

#include "drawing/line_bands.h"
#include "gl/gl_table.h"
#include "harrow/bench/panel_context.h"
#include "vgl/vgl.h"

namespace {

constexpr std::array<vgl_color, 1> kWhite = {{{1.0f, 1.0f, 1.0f, 1.0f}}};
constexpr int kStrips = 40;

// Arguments: width in pixels, segment length in pixels, 1 to fill the bands.
void BM_SmoothBands(benchmark::State& state) {
  if (!harrow::bench::start_frame(state)) {
    return;
  }
  const auto width = static_cast<float>(state.range(0));
  const auto segment = static_cast<float>(state.range(1));
  const std::array<vgl_line_width, 1> widths = {{{width, width, width}}};
  vglLineWidthPointerf(widths.data(), widths.size());
  vglColorPointerf(kWhite.data(), kWhite.size());
  vglIndexLineWidthi(0);
  vglIndexColori(0);
  vgl_bands_without_fill = state.range(2) == 0;
  int segments = 0;
  for (auto _ : state) {
    segments = 0;
    for (int strip = 0; strip < kStrips; ++strip) {
      const float y = 10.0f + static_cast<float>(strip) * 9.5f;
      vglBegin(VGL_LINE_STRIP);
      int k = 0;
      for (float x = 10.0f; x <= 758.0f; x += segment * 0.96f, ++k) {
        vglVertex2f(x, y + static_cast<float>(k % 2) * segment * 0.28f);
      }
      vglEnd();
      segments += k - 1;
    }
    vgl_gl_system.Finish();
  }
  vgl_bands_without_fill = false;
  state.counters["segments"] = segments;
}

}  // namespace

BENCHMARK(BM_SmoothBands)
    ->ArgNames({"width", "segment", "filled"})
    ->ArgsProduct({{4, 6, 10, 15}, {6, 12, 25, 60, 180}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
