#ifndef HARROW_RUNTIME_BITMAP_H
#define HARROW_RUNTIME_BITMAP_H

// The snapshot file: a 32-bit bottom-up bitmap (a 54-byte header, then blue, green, red, alpha
// per pixel, rows from the bottom).

#include <array>
#include <cstdint>
#include <string>

#include "harrow/platform/files.h"

namespace harrow::runtime {

inline constexpr std::size_t kBitmapHeaderSize = 54;

std::array<std::uint8_t, kBitmapHeaderSize> bitmap_header(std::int32_t width, std::int32_t height);

// Writes the header and the pixels; false as soon as a write fails.
bool write_bitmap(platform::FileSink& sink, std::int32_t width, std::int32_t height,
                  const std::uint8_t* pixels);

// Replaces `path` with the bitmap whole, or leaves it as it was and returns false.
bool write_bitmap_file(const std::string& path, std::int32_t width, std::int32_t height,
                       const std::uint8_t* pixels);

}  // namespace harrow::runtime

#endif
