// vglTexImage2Dubv and vglCompressedTexImage2D: checks, conversion to a power-of-two image in
// the caller's work buffer, upload.

#include <algorithm>
#include <cstring>
#include <span>

#include "state/statemachine.h"
#include "textures/gl_upload.h"
#include "textures/texture_images.h"
#include "textures/texture_table.h"
#include "vgl/errors.h"
#include "vgl/texture.h"

namespace {

using vgl::textures::image_size;

// Kinds other than RGB and RGBA upload as GL_ALPHA. upload_allowed has already refused any kind
// for which bytes_per_pixel is 0.
GLenum gl_format_of(std::int32_t kind) {
  switch (kind) {
    case VGL_TEXTURE_RGB:
      return GL_RGB;
    case VGL_TEXTURE_RGBA:
      return GL_RGBA;
    default:
      return GL_ALPHA;
  }
}

bool valid_stretch(std::int32_t stretch) { return stretch == 0 || stretch == 1; }

// The unsigned casts run only after the >= 1 checks pass, so a negative size is refused instead of
// wrapping to a large value.
bool fits_work_buffer(const vgl_statemachine& sm, std::int32_t width, std::int32_t height) {
  return width >= 1 && height >= 1 && static_cast<std::uint32_t>(width) <= sm.sizes.texture_buffer_width &&
         static_cast<std::uint32_t>(height) <= sm.sizes.texture_buffer_height;
}

// The texture in use by filled primitives cannot be replaced.
bool is_texture_in_use(const vgl_statemachine& sm, std::int32_t index) {
  // With texturing disabled, the bound entry may be replaced.
  return sm.appearance.texture_enabled != 0 && index == sm.textures.bound_texture_index;
}

// Everything both uploads refuse, apart from their own source checks.
bool upload_allowed(const vgl_statemachine& sm, std::int32_t index, std::int32_t kind, std::int32_t width,
                    std::int32_t height, std::int32_t stretch) {
  // vgl_texture_entry is non-null only for an index inside the table. The callers rely on this
  // when they dereference it after this check.
  return !vgl_primitive_open() && sm.textures.work_buffer != nullptr && vgl_texture_entry(index) != nullptr &&
         fits_work_buffer(sm, width, height) && !is_texture_in_use(sm, index) &&
         vgl::textures::bytes_per_pixel(kind) != 0 && valid_stretch(stretch);
}

// Spans the whole buffer, width x height x 4 bytes, so the enlargers may write anywhere in it.
std::span<std::uint8_t> work_buffer(vgl_statemachine& sm) {
  return {sm.textures.work_buffer,
          vgl::textures::image_bytes({sm.sizes.texture_buffer_width, sm.sizes.texture_buffer_height}, 4)};
}

vgl_gl_sampling sampling_of(bool stretched) {
  // Stretched textures repeat and filter linearly; padded ones clamp and take the nearest texel.
  return stretched ? vgl_gl_sampling{GL_REPEAT, GL_LINEAR} : vgl_gl_sampling{GL_CLAMP, GL_NEAREST};
}

// Keeps the source size, not the power-of-two one. vgl_texture_gl_size rebuilds the upload size
// from it with the same power_of_two_size call used below.
void store_image_size(vgl_texture& entry, image_size image, bool stretch) {
  entry.width = image.width;
  entry.height = image.height;
  entry.stretched = stretch ? 1 : 0;
}

// Turns the image at the start of the work buffer into its power-of-two size.
image_size enlarge_in_work_buffer(vgl_statemachine& sm, image_size image, std::uint32_t bpp, bool stretch) {
  const image_size target = vgl::textures::power_of_two_size(
      image, {sm.sizes.texture_buffer_width, sm.sizes.texture_buffer_height});
  // Both enlargers work in place on the whole buffer, starting from the image packed at its front.
  if (stretch) {
    vgl::textures::enlarge_stretched(work_buffer(sm), image, target, bpp);
  } else {
    vgl::textures::enlarge_padded(work_buffer(sm), image, target, bpp);
  }
  return target;
}

// Sends the pw x ph image of the work buffer to the texture object of `entry`.
void upload_work_buffer(vgl_statemachine& sm, vgl_texture& entry, std::int32_t kind, image_size target,
                        bool stretched) {
  // The entry's current GL name goes in and the returned name is stored, so the entry holds the
  // name the upload used.
  entry.gl_name = vgl_upload_gl_texture(
      entry.gl_name, {gl_format_of(kind), target.width, target.height, sm.textures.work_buffer},
      sampling_of(stretched));
  entry.loaded = 1;
  entry.kind = static_cast<std::uint8_t>(kind);
}

}  // namespace

extern "C" void vglTexImage2Dubv(std::int32_t index, std::int32_t kind, std::int32_t width,
                                 std::int32_t height, const std::uint8_t* pixels, std::int32_t stretch) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  // Any refusal raises VGL_ERR_TEX_IMAGE with the index and leaves the entry untouched.
  if (pixels == nullptr || !upload_allowed(sm, index, kind, width, height, stretch)) {
    vexSetError(VGL_ERR_TEX_IMAGE, index);
    return;
  }
  vgl_texture& entry = *vgl_texture_entry(index);
  const image_size image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  const std::uint32_t bpp = vgl::textures::bytes_per_pixel(kind);
  // The order is: record the source size, copy the pixels to the front of the work buffer, enlarge
  // them in place to a power of two, then upload.
  store_image_size(entry, image, stretch != 0);
  // The source may itself lie in the work buffer; memmove makes that harmless.
  std::memmove(sm.textures.work_buffer, pixels, vgl::textures::image_bytes(image, bpp));
  const image_size target = enlarge_in_work_buffer(sm, image, bpp, stretch != 0);
  upload_work_buffer(sm, entry, kind, target, stretch != 0);
}

extern "C" void vglCompressedTexImage2D(std::int32_t index, std::int32_t kind, std::int32_t width,
                                        std::int32_t height, std::int32_t word_count,
                                        const std::uint32_t* words, std::int32_t stretch) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  // A negative word_count is refused here, before it is cast to size_t.
  if (words == nullptr || word_count < 0 || !upload_allowed(sm, index, kind, width, height, stretch)) {
    vexSetError(VGL_ERR_COMPRESSED_TEX_IMAGE, index);
    return;
  }
  const image_size image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  const std::uint32_t bpp = vgl::textures::bytes_per_pixel(kind);
  const std::size_t expected = vgl::textures::image_bytes(image, bpp);
  // The decoder writes into exactly the first width x height x bpp bytes and returns how many it
  // produced, for example 120 for a 10 x 4 image at 3 bytes per pixel.
  const std::uint64_t produced = vgl::textures::decode_texture_words(
      {words, static_cast<std::size_t>(word_count)}, kind, work_buffer(sm).first(expected));
  // A decode of the wrong length is refused before store_image_size runs, so the entry keeps its
  // old size and GL texture.
  if (produced != expected) {
    vexSetError(VGL_ERR_COMPRESSED_TEX_IMAGE, index);
    return;
  }
  vgl_texture& entry = *vgl_texture_entry(index);
  store_image_size(entry, image, stretch != 0);
  const image_size target = enlarge_in_work_buffer(sm, image, bpp, stretch != 0);
  upload_work_buffer(sm, entry, kind, target, stretch != 0);
}
