// One rotation, one translation and a push/pop pair, as a widget's drawing code does them,
// in a headless GL context (the GL calls are real).

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "harrow/platform/gl_context.h"
#include "state/statemachine.h"
#include "vgl/vgl.h"

namespace {

struct PanelContext {
  std::unique_ptr<harrow::platform::GlContext> gl;
  std::unique_ptr<vgl_statemachine> vgl;
};

PanelContext& panel_context() {
  static PanelContext context = [] {
    PanelContext c;
    std::string error;
    c.gl = harrow::platform::create_headless_gl_context({768, 400}, &error);
    if (c.gl == nullptr) {
      return c;
    }
    c.vgl = std::make_unique<vgl_statemachine>();
    std::memset(static_cast<void*>(c.vgl.get()), 0, sizeof(vgl_statemachine));
    const vgl_init_parameters parameters{768, 400, nullptr, 0, 0, nullptr, 0};
    if (vglInit(c.vgl.get(), &parameters) == 0) {
      c.vgl.reset();
    }
    return c;
  }();
  return context;
}

void BM_RotateTranslatePushPop(benchmark::State& state) {
  if (panel_context().vgl == nullptr) {
    state.SkipWithError("no headless GL context");
    return;
  }
  vglReset();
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
  if (panel_context().vgl == nullptr) {
    state.SkipWithError("no headless GL context");
    return;
  }
  vglReset();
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
