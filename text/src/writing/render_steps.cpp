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
