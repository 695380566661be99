#include "writing/render_steps.h"

#include <algorithm>

#include "drawing/appearance_scope.h"
#include "glyphs/glyph_runs.h"
#include "vgl/appearance.h"
#include "vgl/font.h"

namespace {

constexpr std::int32_t kOpaque = 255;

template <typename Write>
void render(float x, float y, const std::uint16_t* codes, std::uint32_t count, Write&& write) {
  vgl_statemachine& sm = vgl_state();
  const vgl_appearance_scope caller_appearance;
  vglTransparency8(kOpaque);
  write(x, y, sm.text.selected_font_index, codes, count);
}

}  // namespace

vgl_text_call_frame::vgl_text_call_frame() : line_widths_(vgl_state().text.font_line_width_index) {}

void ogl_vgluWriteText(float x, float y, const std::uint16_t* codes, std::uint32_t count) {
  render(x, y, codes, count, glfWriteAttributedText);
}

void ogl_vgluWriteTextMultiline(float x, float y, const std::uint16_t* codes, std::uint32_t count) {
  render(x, y, codes, count, glfWriteAttributedTextMultiline);
}

void ogl_vgluWriteTextRuns(std::span<const vgl_placed_run> runs) {
  vgl_statemachine& sm = vgl_state();
  const std::int32_t font = sm.text.selected_font_index;
  if (!glf_runs_share_one_batch(font)) {
    for (const vgl_placed_run& run : runs) {
      ogl_vgluWriteText(run.x, run.y, run.codes, run.count);
    }
    return;
  }
  // Each run alone would set the same state up again: the caller's appearance set aside,
  // opaque, the font selected and the text colour sent.
  const vgl_appearance_scope caller_appearance;
  vglTransparency8(kOpaque);
  glfWriteAttributedTextLines(runs, font);
}
