// Text throughput in glyphs per millisecond (items_per_second / 1000), CPU time of the calling
// thread: single-line text in font 1, a wrapped text area, and the area's line breaking alone.
// Argument 0 draws through Mesa in a headless context (llvmpipe rasterises on its own
// threads); argument 1 swaps in a counting GL table, so only the library's own work is timed.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "glyphs/text_context.h"
#include "harrow/fonts/font_table_data.h"
#include "harrow/platform/gl_context.h"
#include "harrow/testing/gl_counting_table.h"
#include "layout/line_break.h"
#include "state/statemachine.h"
#include "vgl/font.h"
#include "vgl/vgl.h"

namespace {

constexpr std::uint32_t kBufferSide = 1024;

struct PanelContext {
  std::unique_ptr<harrow::platform::GlContext> gl;
  std::unique_ptr<vgl_statemachine> vgl;
  std::vector<std::uint8_t> texture_buffer;
};

PanelContext& panel_context() {
  static PanelContext context = [] {
    PanelContext c;
    c.gl = harrow::platform::create_headless_gl_context({768, 400});
    if (c.gl == nullptr) {
      return c;
    }
    c.texture_buffer.resize(std::size_t{kBufferSide} * kBufferSide * 4);
    c.vgl = std::make_unique<vgl_statemachine>();
    std::memset(static_cast<void*>(c.vgl.get()), 0, sizeof(vgl_statemachine));
    const vgl_init_parameters parameters{768, 400, c.texture_buffer.data(), kBufferSide, kBufferSide, nullptr, 0};
    if (vglInit(c.vgl.get(), &parameters) == 0) {
      c.vgl.reset();
      return c;
    }
    vgluLoadFonts(harrow::fonts::program_font_table());
    return c;
  }();
  return context;
}

// Installs the GL table the benchmark's argument asks for until it ends.
class GlTableChoice {
 public:
  explicit GlTableChoice(const benchmark::State& state) {
    if (state.range(0) != 0) vgl_gl = harrow::testing::gl_counting_table();
  }
  ~GlTableChoice() { vgl_gl = vgl_gl_system; }
  GlTableChoice(const GlTableChoice&) = delete;
  GlTableChoice& operator=(const GlTableChoice&) = delete;
};

bool start_frame(benchmark::State& state) {
  if (panel_context().vgl == nullptr) {
    state.SkipWithError("no headless GL context");
    return false;
  }
  vglReset();
  vglViewport(0, 0, 768, 400);
  vglOrtho(0.0f, 768.0f, 0.0f, 400.0f);
  vglIndexFonti(1);
  return true;
}

const std::string kLine = "Roll rate 12.5 deg/s, mode NOMINAL, left and right warnings off";

const std::string kParagraph =
    "The rate model turns a joystick roll command into a roll-rate demand limited to plus or "
    "minus twenty-five, an operating mode and left or right warnings beyond fifteen. The "
    "sensor-voting model reduces arrays of redundant sensor readings to single values.\r\n"
    "The panel shows a rotating graduated scale, two warning lights, a toggle button and an "
    "endless rotary knob; the user's inputs on the button and the knob are its outputs.";

void BM_SingleLineFont1(benchmark::State& state) {
  if (!start_frame(state)) {
    return;
  }
  const GlTableChoice gl(state);
  for (auto _ : state) {
    vgluWriteText(10.0f, 200.0f, kLine.c_str(), static_cast<std::int32_t>(kLine.size()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLine.size()));
}
BENCHMARK(BM_SingleLineFont1)->ArgName("library_only")->Arg(0)->Arg(1);

std::int64_t glyphs_in_lines(const vgl_text_state& text) {
  std::int64_t glyphs = 0;
  for (std::uint32_t i = 0; i < text.line_count; ++i) glyphs += text.lines[i].code_count;
  return glyphs;
}

void BM_WrappedTextArea(benchmark::State& state) {
  if (!start_frame(state)) {
    return;
  }
  const auto length = static_cast<std::int32_t>(kParagraph.size());
  vgluWriteTextArea(20.0f, 20.0f, 320.0f, 380.0f, kParagraph.c_str(), length);
  const std::int64_t glyphs = glyphs_in_lines(panel_context().vgl->text);
  const GlTableChoice gl(state);
  for (auto _ : state) {
    vgluWriteTextArea(20.0f, 20.0f, 320.0f, 380.0f, kParagraph.c_str(), length);
  }
  state.SetItemsProcessed(state.iterations() * glyphs);
  state.counters["lines"] = static_cast<double>(panel_context().vgl->text.line_count);
}
BENCHMARK(BM_WrappedTextArea)->ArgName("library_only")->Arg(0)->Arg(1);

void BM_TextAreaLineBreakingOnly(benchmark::State& state) {
  if (!start_frame(state)) {
    return;
  }
  const std::vector<std::uint16_t> codes(kParagraph.begin(), kParagraph.end());
  vgl_text_state& text = panel_context().vgl->text;
  const vgl_line_breaking rules{*vex_get_font(1), vgl_current_text_scale(*panel_context().vgl).x,
                                text.word_separators, text.line_separators};
  for (auto _ : state) {
    benchmark::DoNotOptimize(vgl_break_into_lines(codes, 300.0f, rules, text.lines));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(codes.size()));
}
BENCHMARK(BM_TextAreaLineBreakingOnly);

}  // namespace

BENCHMARK_MAIN();
