/*
 * Writes 32-bit uncompressed bitmaps. bitmap_header builds the little-endian file and info headers
 * for a size, write_bitmap sends that header and then the pixels to a sink, and write_bitmap_file
 * does the same through platform::replace_file for a path.
 */
#include "bitmap.h"

namespace harrow::runtime {
namespace {

// Little-endian, low byte first, as the bitmap header fields require.
void put32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
  at[2] = static_cast<std::uint8_t>(value >> 16);
  at[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace

std::array<std::uint8_t, kBitmapHeaderSize> bitmap_header(std::int32_t width, std::int32_t height) {
  std::array<std::uint8_t, kBitmapHeaderSize> h{};
  // Four bytes per pixel; for example, 2 by 3 gives 24 bytes, and a file size of kBitmapHeaderSize
  // + 24.
  const auto image_size = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 4u;
  h[0] = 'B';
  h[1] = 'M';
  put32(&h[2], static_cast<std::uint32_t>(kBitmapHeaderSize) + image_size);
  // Pixel data starts right after the header.
  put32(&h[10], kBitmapHeaderSize);
  put32(&h[14], 40);
  put32(&h[18], static_cast<std::uint32_t>(width));
  put32(&h[22], static_cast<std::uint32_t>(height));
  // One plane and 32 bits per pixel; compression stays zero from the value-initialised array,
  // which means uncompressed.
  h[26] = 1;
  h[28] = 32;
  put32(&h[34], image_size);
  return h;
}

bool write_bitmap(platform::FileSink& sink, std::int32_t width, std::int32_t height,
                  const std::uint8_t* pixels) {
  if (width <= 0 || height <= 0 || pixels == nullptr) {
    return false;
  }
  const auto header = bitmap_header(width, height);
  // The pixels are written only if the header write succeeded; `pixels` must hold width * height *
  // 4 bytes.
  return sink.write(header.data(), header.size()) &&
         sink.write(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
}

bool write_bitmap_file(const std::string& path, std::int32_t width, std::int32_t height,
                       const std::uint8_t* pixels) {
  // Checked here too, so a bad call returns false before replace_file is called.
  if (width <= 0 || height <= 0 || pixels == nullptr) {
    return false;
  }
  return platform::replace_file(
      path, [&](platform::FileSink& sink) { return write_bitmap(sink, width, height, pixels); });
}

}  // namespace harrow::runtime
