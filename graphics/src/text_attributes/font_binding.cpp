// Selecting the current font and binding its texture pages through the GL state cache.

#include <GL/gl.h>

#include "state/statemachine.h"
#include "text_attributes/font_selection.h"
#include "vgl/appearance.h"
#include "vgl/font.h"

extern "C" void vexSelectFont(std::int32_t index) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  const auto unsigned_index = static_cast<std::uint32_t>(index);
  if (unsigned_index >= sm.resources.font_count) {
    vgl_select_default_font(sm.text);  // the default stroke font needs no texturing
    return;
  }
  const vgl_font* font = vex_get_font(unsigned_index);
  sm.text.current_font = font;
  sm.text.bound_font_texture_index = VGL_NO_FONT;  // the next glyph binds its page
  sm.text.current_font_index = index;
  if (font->kind == VGL_FONT_KIND_BITMAP) {
    vexEnable(GL_TEXTURE_2D);
    vexEnable(GL_BLEND);
  }
}

extern "C" void vexSelectFontTexture(std::uint32_t page) {
  if (!vgl_has_context()) {
    return;
  }
  if (page >= VGL_FONT_TEXTURE_SLOTS) {
    page = 0;
  }
  vgl_statemachine& sm = vgl_state();
  if (page == sm.text.bound_font_texture_index) {
    return;
  }
  sm.text.bound_font_texture_index = page;
  sm.text.bound_font_texture_name = sm.resources.font_texture_names[page];
  vexBindTexture(sm.text.bound_font_texture_name);
}
