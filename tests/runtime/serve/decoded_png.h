/*
 * Decodes a PNG held in memory with libspng into 8-bit RGBA rows and keeps the file's header
 * width, height, colour type and bit depth. Any failure, from creating the context to decoding the
 * image, yields an empty rgba vector with zero dimensions.
 */
#ifndef HARROW_TESTS_RUNTIME_SERVE_DECODED_PNG_H
#define HARROW_TESTS_RUNTIME_SERVE_DECODED_PNG_H

// A PNG decoded with libspng as a browser would take it: RGBA rows, top-down.

#include <spng.h>

#include <cstdint>
#include <vector>

namespace harrow::serve {

// Colour type and bit depth are the ones the file declares, not those of rgba, which holds four
// bytes per pixel.
struct Decoded {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t color_type = 0;
  std::uint8_t bit_depth = 0;
  std::vector<std::uint8_t> rgba;
};

inline Decoded decode_png(const std::vector<std::uint8_t>& png) {
  Decoded out;
  spng_ctx* context = spng_ctx_new(0);
  spng_ihdr header{};
  std::size_t size = 0;
  if (context != nullptr && spng_set_png_buffer(context, png.data(), png.size()) == 0 &&
      spng_get_ihdr(context, &header) == 0 && spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size) == 0) {
    out.rgba.resize(size);
    if (spng_decode_image(context, out.rgba.data(), size, SPNG_FMT_RGBA8, 0) == 0) {
      out.width = header.width;
      out.height = header.height;
      out.color_type = header.color_type;
      out.bit_depth = header.bit_depth;
    } else {
      out.rgba.clear();
    }
  }
  spng_ctx_free(context);
  return out;
}

}  // namespace harrow::serve

#endif
