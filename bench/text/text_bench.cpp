// Text throughput in glyphs per millisecond (items_per_second / 1000), CPU time of the calling
// thread: single-line text in font 1, a wrapped text area, and the area's line breaking alone;
// rich text against plain text of the same glyphs; and numbers (items: calls).
// Argument 0 draws through Mesa in a headless context (llvmpipe rasterises on its own
// threads); argument 1 swaps in a counting GL table, so only the library's own work is timed.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "glyphs/text_context.h"
#include "harrow/bench/panel_context.h"
#include "layout/line_break.h"
#include "text_workload.h"
#include "vgl/font.h"
#include "vgl/numeric_text.h"
#include "vgl/rich_text.h"
#include "vgl/text.h"
#include "vgl/vgl.h"

namespace {

using harrow::bench::panel_context;

// Installs the GL table the benchmark's argument asks for until it ends.
class GlTableChoice {
 public:
  explicit GlTableChoice(const benchmark::State& state) {
    if (state.range(0) != 0)
      counting_.emplace();
  }

 private:
  std::optional<harrow::bench::CountingGl> counting_;
};

bool start_frame(benchmark::State& state) {
  if (!harrow::bench::start_frame(state)) {
    return false;
  }
  vglIndexFonti(1);
  return true;
}

using harrow::bench::text_workload::kLine;
using harrow::bench::text_workload::kParagraph;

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
  for (std::uint32_t i = 0; i < text.line_count; ++i)
    glyphs += text.lines[i].code_count;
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

// A panel-like rich text: colour changes, an underlined and a framed stretch, a background,
// bold and a repeat; and the same glyphs as plain text.
const std::string kRichLine =
    "Mode \x1b"
    "A\x01NOMINAL\x1b"
    "A\x02 rate \x1bH12.5\x1bI deg/s \x1bN"
    "LEFT\x1bO "
    "\x1b"
    "B\x01RIGHT \x1bJwarn\x1bK \x1bP\x02<>\x1bQ end";
const std::string kRichGlyphs = "Mode NOMINAL rate 12.5 deg/s LEFT RIGHT warn <><><> end";

void BM_RichText(benchmark::State& state) {
  if (!start_frame(state)) {
    return;
  }
  const GlTableChoice gl(state);
  for (auto _ : state) {
    vgluWriteRichText(10.0f, 200.0f, kRichLine.c_str(), static_cast<std::int32_t>(kRichLine.size()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRichGlyphs.size()));
}
BENCHMARK(BM_RichText)->ArgName("library_only")->Arg(0)->Arg(1);

// The rich-text path on text without markup: its two passes without any decoration.
void BM_RichTextWithoutMarkup(benchmark::State& state) {
  if (!start_frame(state)) {
    return;
  }
  const GlTableChoice gl(state);
  for (auto _ : state) {
    vgluWriteRichText(10.0f, 200.0f, kRichGlyphs.c_str(), static_cast<std::int32_t>(kRichGlyphs.size()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRichGlyphs.size()));
}
BENCHMARK(BM_RichTextWithoutMarkup)->ArgName("library_only")->Arg(0)->Arg(1);

void BM_PlainTextOfTheRichGlyphs(benchmark::State& state) {
  if (!start_frame(state)) {
    return;
  }
  const GlTableChoice gl(state);
  for (auto _ : state) {
    vgluWriteText(10.0f, 200.0f, kRichGlyphs.c_str(), static_cast<std::int32_t>(kRichGlyphs.size()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRichGlyphs.size()));
}
BENCHMARK(BM_PlainTextOfTheRichGlyphs)->ArgName("library_only")->Arg(0)->Arg(1);

// The knob's value: three integral and two fractional digits, the last in a second font.
void BM_WriteFloat(benchmark::State& state) {
  if (!start_frame(state)) {
    return;
  }
  vglSetSecondFontAttributes(0, 0, 0);
  vglu_float_format format{};
  format.integral_digits = 3;
  format.fractional_digits = 2;
  format.font_split = 2;
  format.sign_mode = VGLU_SIGN_NEGATIVE_ONLY;
  format.decimal_point = '.';
  const GlTableChoice gl(state);
  float value = -12.345f;
  for (auto _ : state) {
    vgluWriteFloat(400.0f, 200.0f, value, &format);
    value += 0.01f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteFloat)->ArgName("library_only")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
