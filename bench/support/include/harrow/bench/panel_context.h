#ifndef HARROW_BENCH_PANEL_CONTEXT_H
#define HARROW_BENCH_PANEL_CONTEXT_H

// The panel as the drawing benchmarks see it: a 768 x 400 headless GL context and an
// initialised vgl context with a 1024 x 1024 texture work buffer and the program's fonts,
// made once per process. Benchmarks that time the library alone swap in the counting GL
// table for their loop.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gl/gl_table.h"
#include "harrow/platform/gl_context.h"
#include "state/statemachine.h"

namespace harrow::bench {

inline constexpr std::uint32_t kPanelWidth = 768;
inline constexpr std::uint32_t kPanelHeight = 400;

struct PanelContext {
  std::unique_ptr<platform::GlContext> gl;
  std::unique_ptr<vgl_statemachine> vgl;  // null when no GL context or vglInit failed
  std::vector<std::uint8_t> texture_buffer;
};

PanelContext& panel_context();

// Starts a frame the way the runtime does (vglReset, whole-panel viewport and projection).
// False, with the benchmark skipped, when there is no panel context.
bool start_frame(benchmark::State& state);

// While it lives, every GL call of the library goes to the counting table of
// vgl_counting::gl_call_counts; the previous table comes back afterwards.
class CountingGl {
 public:
  CountingGl();
  ~CountingGl();
  CountingGl(const CountingGl&) = delete;
  CountingGl& operator=(const CountingGl&) = delete;

 private:
  vgl_gl_table saved_;
};

}  // namespace harrow::bench

#endif
