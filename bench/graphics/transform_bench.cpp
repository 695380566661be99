// One rotation, one translation and a push/pop pair, as a widget's drawing code does them,
// in a headless GL context (the GL calls are real).

#include <benchmark/benchmark.h>

#include "harrow/bench/panel_context.h"
#include "vgl/vgl.h"

namespace {

void BM_RotateTranslatePushPop(benchmark::State& state) {
  if (!harrow::bench::start_frame(state)) {
    return;
  }
  float angle = 0.0f;
  for (auto _ : state) {
    vglPushMatrix();
    vglRotatef(angle);
    vglTranslatef(12.5f, -3.0f);
    vglPopMatrix();
    angle += 1.25f;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PushAndTranslatePair(benchmark::State& state) {
  if (!harrow::bench::start_frame(state)) {
    return;
  }
  for (auto _ : state) {
    vglPushMatrixAndTranslate(12.5f, -3.0f);
    vglPopMatrixAndTranslate();
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_RotateTranslatePushPop);
BENCHMARK(BM_PushAndTranslatePair);

BENCHMARK_MAIN();
