// vgluLoadFonts: the context's fonts and the upload of their texture pages.

#include <array>
#include <optional>

#include "appearance/appearance_internal.h"
#include "drawing/run_cache.h"
#include "state/statemachine.h"
#include "text_attributes/font_pages.h"
#include "text_attributes/font_selection.h"
#include "text_attributes/font_table_reader.h"
#include "textures/gl_upload.h"
#include "vgl/errors.h"
#include "vgl/font.h"

namespace {

constexpr std::int32_t kTableRefused = 0;
constexpr std::int32_t kPageSkipped = 1;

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

// Font pages are clamped at the edges and filtered linearly.
constexpr vgl_gl_sampling kFontPageSampling{GL_CLAMP, GL_LINEAR};

GLuint upload_page(vgl_statemachine& sm, const vgl_font_page& page) {
  vgl_decode_font_page(page.coded, work_buffer(sm), std::size_t{page.width} * page.height);
  return vgl_upload_gl_texture(0, {GL_ALPHA, page.width, page.height, sm.textures.work_buffer},
                               kFontPageSampling);
}

// The pages are also where the run cache composes runs from.
void load_pages(vgl_statemachine& sm, vgl_font_table_reader& reader) {
  std::array<vgl_run_cache_page, kVglRunCachePages> run_pages{};
  for (std::uint32_t slot = 0; slot < reader.page_count(); ++slot) {
    const vgl_font_page page = reader.next_page();
    if (!page.bytes_present || !page_fits_work_buffer(sm, page)) {
      vexSetError(VGL_ERR_LOAD_FONTS, kPageSkipped);
      continue;  // the slot stays 0: glyphs on this page draw without a texture
    }
    sm.resources.font_texture_names[slot] = upload_page(sm, page);
    if (slot < run_pages.size()) {
      run_pages[slot] = {page.coded.data(), page.coded.size(), page.width, page.height};
    }
  }
  vgl_reset_run_cache(run_pages.data(), run_pages.size());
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
  vgl_reset_run_cache(nullptr, 0);
  if (reader) {
    sm.resources.fonts = reader->fonts();
    sm.resources.font_count = reader->font_count();
    load_pages(sm, *reader);
  }
  sm.appearance.bound_gl_texture = kVglNoBoundGlTexture;
}
