#ifndef VGL_TEXTURES_TEXTURE_IMAGES_H
#define VGL_TEXTURES_TEXTURE_IMAGES_H

// Pixel work on texture images, without GL: bytes per pixel of each kind, the power-of-two
// size of an image, the run-length decoder of texture words and the two in-place enlargements
// that turn a width x height image at the start of a buffer into a pw x ph one.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vgl::textures {

struct image_size {
  std::uint32_t width;
  std::uint32_t height;
  bool operator==(const image_size&) const = default;
};

// 3, 4 or 1 for the kinds RGB, RGBA and alpha; 0 for any other value.
std::uint32_t bytes_per_pixel(std::int32_t kind);

constexpr std::size_t image_bytes(image_size size, std::uint32_t bpp) {
  return std::size_t{size.width} * size.height * bpp;
}

// The power-of-two size of an image: each side at least 64 and at most the buffer's side.
image_size power_of_two_size(image_size image, image_size buffer);

// Decodes `words` (pixel words, a repeated pair followed by a count k standing for k + 2
// pixels) into `out` as packed bytes of `kind`. Never writes past `out`; returns the number
// of bytes the stream describes (which may exceed out.size(); decoding then stops early).
std::uint64_t decode_texture_words(std::span<const std::uint32_t> words, std::int32_t kind,
                                   std::span<std::uint8_t> out);

// In place: the image at the start of `buffer` becomes `target`, nearest-neighbour stretched.
// Walks backwards, so no source pixel is overwritten before it is read.
void enlarge_stretched(std::span<std::uint8_t> buffer, image_size image, image_size target,
                       std::uint32_t bpp);

// In place: the image at the start of `buffer` becomes the lower-left part of `target`; every
// other texel is zero.
void enlarge_padded(std::span<std::uint8_t> buffer, image_size image, image_size target, std::uint32_t bpp);

}  // namespace vgl::textures

#endif
