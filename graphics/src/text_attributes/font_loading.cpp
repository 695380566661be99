// vgluLoadFonts: the context's fonts and the upload of their texture pages.

#include <optional>

#include "appearance/appearance_internal.h"
#include "gl/gl_table.h"
#include "state/statemachine.h"
#include "text_attributes/font_pages.h"
#include "text_attributes/font_selection.h"
#include "text_attributes/font_table_reader.h"
#include "vgl/errors.h"
#include "vgl/font.h"

namespace {

constexpr std::int32_t kTableRefused = 0;
constexpr std::int32_t kPageSkipped = 1;
constexpr GLint kDefaultUnpackAlignment = 4;

void forget_fonts(vgl_statemachine& sm) {
  sm.resources.fonts = nullptr;
  sm.resources.font_count = 0;
  sm.resources.font_texture_names = {};
}

// A page is decoded into the work buffer and uploaded from there, so it must fit the buffer.
bool page_fits_work_buffer(const vgl_statemachine& sm, const vgl_font_page& page) {
  return sm.textures.work_buffer != nullptr && page.width <= sm.sizes.texture_buffer_width &&
         page.height <= sm.sizes.texture_buffer_height;
}

std::span<std::uint8_t> work_buffer(vgl_statemachine& sm) {
  return {sm.textures.work_buffer,
          std::size_t{sm.sizes.texture_buffer_width} * sm.sizes.texture_buffer_height * 4};
}

GLuint upload_page(vgl_statemachine& sm, const vgl_font_page& page) {
  vgl_apply_texture_env(false);
  GLuint name = 0;
  vgl_gl.GenTextures(1, &name);
  vgl_gl.BindTexture(GL_TEXTURE_2D, name);
  vgl_set_font_texture_parameters();
  vgl_decode_font_page(page.coded, work_buffer(sm), std::size_t{page.width} * page.height);
  // Decoded rows are packed without padding.
  vgl_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  vgl_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, static_cast<GLsizei>(page.width),
                    static_cast<GLsizei>(page.height), 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                    sm.textures.work_buffer);
  vgl_gl.PixelStorei(GL_UNPACK_ALIGNMENT, kDefaultUnpackAlignment);
  return name;
}

void load_pages(vgl_statemachine& sm, vgl_font_table_reader& reader) {
  for (std::uint32_t slot = 0; slot < reader.page_count(); ++slot) {
    const vgl_font_page page = reader.next_page();
    if (!page.bytes_present || !page_fits_work_buffer(sm, page)) {
      vexSetError(VGL_ERR_LOAD_FONTS, kPageSkipped);
      continue;  // the slot stays 0: glyphs on this page draw without a texture
    }
    sm.resources.font_texture_names[slot] = upload_page(sm, page);
  }
}

}  // namespace

extern "C" void vgluLoadFonts(const vgl_loadable_font_set* table) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  std::optional<vgl_font_table_reader> reader;
  if (table != nullptr) {
    reader = vgl_font_table_reader::open(table);
  }
  if (vgl_primitive_open() || (table != nullptr && !reader)) {
    vexSetError(VGL_ERR_LOAD_FONTS, kTableRefused);
    return;
  }
  vgl_select_default_font(sm.text);
  forget_fonts(sm);
  if (reader) {
    sm.resources.fonts = reader->fonts();
    sm.resources.font_count = reader->font_count();
    load_pages(sm, *reader);
  }
  sm.appearance.bound_gl_texture = kVglNoBoundGlTexture;
}
