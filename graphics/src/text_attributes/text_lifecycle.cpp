// Text-layer state held in the graphics context: initialisation and per-frame reset.

#include "context/area_lifecycle.h"
#include "text_attributes/font_selection.h"
#include "vgl/font.h"

namespace {

// The initial font line width index; vgl_reset_text_attributes sets the index to 0 instead, so a
// reset does not return to this value.
constexpr std::int32_t kInitialFontLineWidthIndex = 15;
constexpr std::uint8_t kSpace = 32;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;

}  // namespace

void vgl_init_font_resources(vgl_statemachine& sm) {
  sm.resources.fonts = nullptr;
  sm.resources.font_count = 0;
  // Each separator list holds its characters and their count: words split only at a space, lines
  // at either a line feed or a carriage return.
  sm.text.word_separators = {{kSpace}, 1};
  sm.text.line_separators = {{kLineFeed, kCarriageReturn}, 2};
  sm.resources.font_texture_names = {};
  sm.text.lines = {};
}

void vgl_init_text_attributes(vgl_statemachine& sm) {
  sm.text.rich_text_defaults = {-1, -1, -1, -1};
  sm.text.rich_text_enabled = 1;
  sm.text.font_line_width_index = kInitialFontLineWidthIndex;
}

void vgl_load_default_font(vgl_statemachine&) {
  vgluLoadFonts(nullptr);  // only the built-in default font until the panel loads its table
}

void vgl_reset_text_attributes() {
  vgl_statemachine& sm = vgl_state();
  vgl_text_state& text = sm.text;
  // Text colour becomes the last colour table entry; with color_count 0 the signed cast gives -1.
  vgl_select_default_font(text);
  text.align_factor_x = 0.0f;
  text.align_factor_y = 0.0f;
  text.align_code_x = 0;
  text.align_code_y = 0;
  text.width_slot_base = 0;
  text.font_line_width_index = 0;
  text.text_color_index = static_cast<std::int32_t>(sm.resources.color_count) - 1;
  text.selected_font_index = 0;
}
