#include "writing/render_steps.h"

#include <algorithm>

#include "glyphs/glyph_runs.h"
#include "vgl/appearance.h"
#include "vgl/font.h"

namespace {

constexpr std::int32_t kOpaque = 255;

struct appearance_snapshot {
  std::uint8_t halo_mode;
  std::int32_t colour_index;
  std::int32_t line_width_index;
  std::uint8_t transparency;
};

appearance_snapshot take_snapshot(const vgl_appearance_state& a) {
  return {a.halo_mode, a.color_index, a.line_width_index, a.transparency};
}

void restore(vgl_statemachine& sm, const appearance_snapshot& saved) {
  sm.vertices.drawing_mode = kVglDrawingModeNone;
  vexUpdateColor(saved.colour_index);
  vglIndexLineWidthi(saved.line_width_index);
  if (saved.halo_mode != VGL_HALO_OFF) {
    vglEnable(VGL_LINE_HALO);
  }
  vglTransparency8(saved.transparency);
}

template <typename Write>
void render(float x, float y, const std::uint16_t* codes, std::uint32_t count, Write&& write) {
  vgl_statemachine& sm = vgl_state();
  const appearance_snapshot saved = take_snapshot(sm.appearance);
  vglTransparency8(kOpaque);
  write(x, y, sm.text.selected_font_index, codes, count);
  restore(sm, saved);
}

}  // namespace

vgl_text_call_frame::vgl_text_call_frame() : line_widths_(vgl_state().text.font_line_width_index) {}

void ogl_vgluWriteText(float x, float y, const std::uint16_t* codes, std::uint32_t count) {
  render(x, y, codes, count, glfWriteAttributedText);
}

void ogl_vgluWriteTextMultiline(float x, float y, const std::uint16_t* codes, std::uint32_t count) {
  render(x, y, codes, count, glfWriteAttributedTextMultiline);
}
