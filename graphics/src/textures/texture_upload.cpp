// vglTexImage2Dubv and vglCompressedTexImage2D: checks, conversion to a power-of-two image in
// the caller's work buffer, upload.

#include <algorithm>
#include <cstring>
#include <span>

#include "appearance/appearance_internal.h"
#include "gl/gl_table.h"
#include "state/statemachine.h"
#include "textures/texture_images.h"
#include "textures/texture_table.h"
#include "vgl/errors.h"
#include "vgl/texture.h"

namespace {

using vgl::textures::ImageSize;

struct GlFormat {
  GLint internal_format;
  GLenum format;
};

GlFormat gl_format_of(std::int32_t kind) {
  switch (kind) {
    case VGL_TEXTURE_RGB:
      return {GL_RGB, GL_RGB};
    case VGL_TEXTURE_RGBA:
      return {GL_RGBA, GL_RGBA};
    default:
      return {GL_ALPHA, GL_ALPHA};
  }
}

bool valid_stretch(std::int32_t stretch) { return stretch == 0 || stretch == 1; }

bool fits_work_buffer(const vgl_statemachine& sm, std::int32_t width, std::int32_t height) {
  return width >= 1 && height >= 1 && static_cast<std::uint32_t>(width) <= sm.sizes.texture_buffer_width &&
         static_cast<std::uint32_t>(height) <= sm.sizes.texture_buffer_height;
}

// The texture in use by filled primitives cannot be replaced.
bool is_texture_in_use(const vgl_statemachine& sm, std::int32_t index) {
  return sm.appearance.texture_enabled != 0 && index == sm.textures.bound_texture_index;
}

// Everything both uploads refuse, apart from their own source checks.
bool upload_allowed(const vgl_statemachine& sm, std::int32_t index, std::int32_t kind, std::int32_t width,
                    std::int32_t height, std::int32_t stretch) {
  return !vgl_primitive_open() && sm.textures.work_buffer != nullptr && vgl_texture_entry(index) != nullptr &&
         fits_work_buffer(sm, width, height) && !is_texture_in_use(sm, index) &&
         vgl::textures::bytes_per_pixel(kind) != 0 && valid_stretch(stretch);
}

std::span<std::uint8_t> work_buffer(vgl_statemachine& sm) {
  return {sm.textures.work_buffer,
          vgl::textures::image_bytes({sm.sizes.texture_buffer_width, sm.sizes.texture_buffer_height}, 4)};
}

void set_texture_parameters(bool stretched) {
  const GLint wrap = stretched ? GL_REPEAT : GL_CLAMP;
  const GLint filter = stretched ? GL_LINEAR : GL_NEAREST;
  vgl_apply_texture_env(false);
  vgl_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  vgl_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  vgl_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  vgl_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void bind_entry(vgl_texture& entry) {
  if (entry.gl_name == 0) {
    GLuint name = 0;
    vgl_gl.GenTextures(1, &name);
    entry.gl_name = name;
  }
  vgl_gl.BindTexture(GL_TEXTURE_2D, entry.gl_name);
}

void store_image_size(vgl_texture& entry, ImageSize image, bool stretch) {
  entry.width = image.width;
  entry.height = image.height;
  entry.stretched = stretch ? 1 : 0;
}

// Turns the image at the start of the work buffer into its power-of-two size.
ImageSize enlarge_in_work_buffer(vgl_statemachine& sm, ImageSize image, std::uint32_t bpp, bool stretch) {
  const ImageSize target = vgl::textures::power_of_two_size(
      image, {sm.sizes.texture_buffer_width, sm.sizes.texture_buffer_height});
  if (stretch) {
    vgl::textures::enlarge_stretched(work_buffer(sm), image, target, bpp);
  } else {
    vgl::textures::enlarge_padded(work_buffer(sm), image, target, bpp);
  }
  return target;
}

// Sends the pw x ph image of the work buffer to the bound texture of `entry`.
void upload_work_buffer(vgl_statemachine& sm, vgl_texture& entry, std::int32_t kind, ImageSize target,
                        bool stretched) {
  const GlFormat format = gl_format_of(kind);
  set_texture_parameters(stretched);
  vgl_gl.TexImage2D(GL_TEXTURE_2D, 0, format.internal_format, static_cast<GLsizei>(target.width),
                    static_cast<GLsizei>(target.height), 0, format.format, GL_UNSIGNED_BYTE,
                    sm.textures.work_buffer);
  entry.loaded = 1;
  entry.kind = static_cast<std::uint8_t>(kind);
  sm.appearance.bound_gl_texture = kVglNoBoundGlTexture;  // GL's binding changed behind the cache
}

}  // namespace

extern "C" void vglTexImage2Dubv(std::int32_t index, std::int32_t kind, std::int32_t width,
                                 std::int32_t height, const std::uint8_t* pixels, std::int32_t stretch) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  if (pixels == nullptr || !upload_allowed(sm, index, kind, width, height, stretch)) {
    vexSetError(VGL_ERR_TEX_IMAGE, index);
    return;
  }
  vgl_texture& entry = *vgl_texture_entry(index);
  const ImageSize image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  const std::uint32_t bpp = vgl::textures::bytes_per_pixel(kind);
  bind_entry(entry);
  store_image_size(entry, image, stretch != 0);
  // The source may itself lie in the work buffer; memmove makes that harmless.
  std::memmove(sm.textures.work_buffer, pixels, vgl::textures::image_bytes(image, bpp));
  const ImageSize target = enlarge_in_work_buffer(sm, image, bpp, stretch != 0);
  upload_work_buffer(sm, entry, kind, target, stretch != 0);
}

extern "C" void vglCompressedTexImage2D(std::int32_t index, std::int32_t kind, std::int32_t width,
                                        std::int32_t height, std::int32_t word_count,
                                        const std::uint32_t* words, std::int32_t stretch) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  if (words == nullptr || word_count < 0 || !upload_allowed(sm, index, kind, width, height, stretch)) {
    vexSetError(VGL_ERR_COMPRESSED_TEX_IMAGE, index);
    return;
  }
  const ImageSize image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  const std::uint32_t bpp = vgl::textures::bytes_per_pixel(kind);
  const std::size_t expected = vgl::textures::image_bytes(image, bpp);
  const std::uint64_t produced = vgl::textures::decode_texture_words(
      {words, static_cast<std::size_t>(word_count)}, kind, work_buffer(sm).first(expected));
  if (produced != expected) {
    vexSetError(VGL_ERR_COMPRESSED_TEX_IMAGE, index);
    return;
  }
  vgl_texture& entry = *vgl_texture_entry(index);
  store_image_size(entry, image, stretch != 0);
  const ImageSize target = enlarge_in_work_buffer(sm, image, bpp, stretch != 0);
  bind_entry(entry);
  upload_work_buffer(sm, entry, kind, target, stretch != 0);
}
