#include "writing/render_steps.h"

#include <algorithm>

#include "drawing/appearance_scope.h"
#include "glyphs/glyph_runs.h"
#include "vgl/appearance.h"
#include "vgl/font.h"

namespace {

constexpr std::int32_t kOpaque = 255;

// A render step: the caller's appearance set aside and the text drawn opaque in the selected
// font; `write` gets the font index.
template <typename Write>
void in_render_step(Write&& write) {
  const vgl_appearance_scope caller_appearance;
  vglTransparency8(kOpaque);
  write(vgl_state().text.selected_font_index);
}

template <typename Write>
void render(float x, float y, const std::uint16_t* codes, std::uint32_t count, Write&& write) {
  in_render_step([&](std::int32_t font) { write(x, y, font, codes, count); });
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
  // Each run alone would set the same state up again.
  in_render_step([runs](std::int32_t selected) { glfWriteAttributedTextLines(runs, selected); });
}
