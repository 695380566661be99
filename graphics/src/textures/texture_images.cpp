/*
 * Turns a texture's stream of words into packed pixel bytes and fits them to a power-of-two
 * texture. decode_texture_words expands the stream into bpp bytes per pixel; there, two equal
 * words in a row start a run whose length follows. power_of_two_size picks the texture sides.
 * enlarge_stretched or enlarge_padded then grows the image to those sides in place, in the same
 * buffer. Both walk from the last pixel back, so each source byte is read before it is
 * overwritten. The buffer must hold target width times height times bpp bytes.
 */
#include "textures/texture_images.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "vgl/math.h"
#include "vgl/texture.h"

namespace vgl::textures {

namespace {

constexpr std::int32_t kMinimumTextureSide = 64;

// The bytes of one pixel word, in upload order.
std::array<std::uint8_t, 4> pixel_bytes(std::uint32_t word, std::int32_t kind) {
  const auto byte = [word](unsigned shift) { return static_cast<std::uint8_t>(word >> shift); };
  if (kind == VGL_TEXTURE_ALPHA) {
    return {byte(0), 0, 0, 0};
  }
  return {byte(16), byte(8), byte(0), byte(24)};
}

// How many pixels the stream entry starting at words[i] stands for, and its length in words.
struct run_entry {
  std::uint64_t pixels;
  std::size_t words;
};

// A single word is one pixel. A word followed by an equal word starts a run, and the third word,
// read as signed, plus 2 is the pixel count; for example A, A, 5 gives 7 pixels in 3 words. A
// count of -2 or less gives 0 pixels.
run_entry read_run(std::span<const std::uint32_t> words, std::size_t i) {
  const bool pair = i + 1 < words.size() && words[i + 1] == words[i];
  if (!pair) {
    return {1, 1};
  }
  if (i + 2 >= words.size()) {
    return {2, 2};  // a pair at the very end has no count
  }
  const std::int64_t total = std::int64_t{static_cast<std::int32_t>(words[i + 2])} + 2;
  return {static_cast<std::uint64_t>(std::max<std::int64_t>(total, 0)), 3};
}

}  // namespace

std::uint32_t bytes_per_pixel(std::int32_t kind) {
  switch (kind) {
    case VGL_TEXTURE_RGB:
      return 3;
    case VGL_TEXTURE_RGBA:
      return 4;
    case VGL_TEXTURE_ALPHA:
      return 1;
    default:
      return 0;
  }
}

// Both sides are clamped to INT32_MAX before the signed call, and a negative result becomes 0.
image_size power_of_two_size(image_size image, image_size buffer) {
  // 0 when there is no valid size (no work buffer, or a side beyond any buffer).
  const auto side = [](std::uint32_t value, std::uint32_t maximum) {
    const std::int32_t power = mth_next_higher_power2(
        static_cast<std::int32_t>(std::min<std::uint32_t>(value, INT32_MAX)), kMinimumTextureSide,
        static_cast<std::int32_t>(std::min<std::uint32_t>(maximum, INT32_MAX)));
    return power < 0 ? 0u : static_cast<std::uint32_t>(power);
  };
  return {side(image.width, buffer.width), side(image.height, buffer.height)};
}

std::uint64_t decode_texture_words(std::span<const std::uint32_t> words, std::int32_t kind,
                                   std::span<std::uint8_t> out) {
  const std::uint32_t bpp = bytes_per_pixel(kind);
  std::uint64_t produced = 0;
  for (std::size_t i = 0; i < words.size();) {
    const run_entry run = read_run(words, i);
    const std::array<std::uint8_t, 4> bytes = pixel_bytes(words[i], kind);
    // room is the number of whole pixels that still fit, or 0 once the output is full. Only those
    // are written, but produced always advances by the whole run, so the caller sees the full
    // decoded length.
    const std::uint64_t room = (out.size() - std::min<std::uint64_t>(produced, out.size())) / bpp;
    const std::uint64_t written = std::min(run.pixels, room);
    for (std::uint64_t p = 0; p < written; ++p) {
      std::memcpy(out.data() + produced + p * bpp, bytes.data(), bpp);
    }
    produced += run.pixels * bpp;
    if (produced > out.size()) {
      return produced;  // already too long: the rest cannot make it valid
    }
    i += run.words;
  }
  return produced;
}

void enlarge_stretched(std::span<std::uint8_t> buffer, image_size image, image_size target,
                       std::uint32_t bpp) {
  if (image == target) {
    return;
  }
  // Nearest neighbour: target (i, j) takes source row i * image.height / target.height and the
  // column found the same way. For example, a width of 3 grown to 4 maps columns 0, 1, 2, 3 to 0,
  // 0, 1, 2. memmove is used because the source and destination may overlap.
  for (std::uint32_t i = target.height; i-- > 0;) {
    const std::size_t source_row = std::size_t{i} * image.height / target.height;
    for (std::uint32_t j = target.width; j-- > 0;) {
      const std::size_t source_column = std::size_t{j} * image.width / target.width;
      std::memmove(buffer.data() + (std::size_t{i} * target.width + j) * bpp,
                   buffer.data() + (source_row * image.width + source_column) * bpp, bpp);
    }
  }
}

// Each row gets its source row's bytes, cut to the target width, followed by zeros to the row's
// end. Rows at or past image.height are all zeros. Going from the last row back leaves each source
// row unchanged until it is moved.
void enlarge_padded(std::span<std::uint8_t> buffer, image_size image, image_size target, std::uint32_t bpp) {
  for (std::uint32_t i = target.height; i-- > 0;) {
    std::uint8_t* row = buffer.data() + std::size_t{i} * target.width * bpp;
    std::size_t kept = 0;
    if (i < image.height) {
      kept = std::size_t{std::min(image.width, target.width)} * bpp;
      std::memmove(row, buffer.data() + std::size_t{i} * image.width * bpp, kept);
    }
    std::memset(row + kept, 0, std::size_t{target.width} * bpp - kept);
  }
}

}  // namespace vgl::textures
