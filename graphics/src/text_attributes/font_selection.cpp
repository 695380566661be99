// Font look-up and the text attributes set by the panel: font index, font line width and
// text alignment.

#include "text_attributes/font_selection.h"

#include "harrow/flavour.h"
#include "state/statemachine.h"
#include "vgl/errors.h"
#include "vgl/font.h"

namespace {

// Last valid font line width index; an index above it is stored as this value after its error is
// set.
constexpr std::int32_t kLastFontLineWidth = VGL_FONT_LINE_WIDTH_COUNT - 1;
constexpr float kAlignmentStep = 0.5f;

bool valid_alignment(std::int32_t code) { return code >= 0 && code <= 2; }

void store_horizontal_alignment(vgl_text_state& text, std::int32_t code) {
  text.align_factor_x = static_cast<float>(code) * kAlignmentStep;
  text.align_code_x = static_cast<std::uint8_t>(code);
}

void store_vertical_alignment(vgl_text_state& text, std::int32_t code) {
  text.align_factor_y = static_cast<float>(code) * kAlignmentStep;
  text.align_code_y = static_cast<std::uint8_t>(code);
}

}  // namespace

// The bound page index is set to kVglNoFont so that the next glyph drawn binds its page again.
void vgl_select_default_font(vgl_text_state& text) {
  text.current_font_index = kVglNoFont;
  text.current_font = vex_get_font(VGL_NO_FONT);
  text.bound_font_texture_index = static_cast<std::uint32_t>(kVglNoFont);
}

// Without a context, without a loaded table, or for an index at or past font_count, this returns
// the default font; otherwise it returns a pointer into the loaded table's font records.
extern "C" const vgl_font* vex_get_font(std::uint32_t index) {
  if (!vgl_has_context()) {
    return getDefaultFont();
  }
  const vgl_resource_state& r = vgl_state().resources;
  if (r.fonts == nullptr || index >= r.font_count) {
    return getDefaultFont();
  }
  return r.fonts + index;
}

extern "C" void vglIndexFonti(std::int32_t index) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  // A negative index is rejected before the unsigned cast. A rejected index does not keep the
  // earlier selection; it leaves VGL_NO_FONT selected.
  if (index < 0 || static_cast<std::uint32_t>(index) >= sm.resources.font_count) {
    sm.text.selected_font_index = VGL_NO_FONT;
    vexSetError(VGL_ERR_INDEX_FONT, index);
    return;
  }
  sm.text.selected_font_index = index;
}

extern "C" void vglIndexFontLineWidthi(std::int32_t index) {
  if (!vgl_has_context()) {
    return;
  }
  // An open primitive or a negative index sets an error and changes nothing. An index past the
  // table also sets an error, but is then clamped and stored.
  if (vgl_primitive_open() || index < 0) {
    vexSetError(VGL_ERR_INDEX_FONT_LINE_WIDTH, index);
    return;
  }
  if (index > kLastFontLineWidth) {
    vexSetError(VGL_ERR_INDEX_FONT_LINE_WIDTH, index);
    index = kLastFontLineWidth;
  }
  vgl_text_state& text = vgl_state().text;
  text.font_line_width_index = index;
  // Indexes 0 and 1 both give slot base 0, and index 3 gives 2.
  text.width_slot_base = static_cast<std::uint8_t>(index == 0 ? 0 : index - 1);
}

extern "C" void vglSetTextAlignment(std::int32_t horizontal, std::int32_t vertical) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_text_state& text = vgl_state().text;
  const bool horizontal_valid = valid_alignment(horizontal);
  const bool vertical_valid = valid_alignment(vertical);
  if (horizontal_valid && vertical_valid) {
    store_horizontal_alignment(text, horizontal);
    store_vertical_alignment(text, vertical);
    return;
  }
  // The error is set whenever either code is invalid. Outside the plug-in build, neither half
  // changes.
  vexSetError(VGL_ERR_TEXT_ALIGNMENT, 0);
  if constexpr (harrow::kPluginBuild) {
    // The plug-in keeps whichever half is valid.
    if (horizontal_valid) {
      store_horizontal_alignment(text, horizontal);
    }
    if (vertical_valid) {
      store_vertical_alignment(text, vertical);
    }
  }
}
