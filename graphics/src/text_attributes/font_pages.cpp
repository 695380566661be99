#include "text_attributes/font_pages.h"

#include <algorithm>

#include "harrow/fonts/page_rle.h"

namespace {

constexpr std::uint8_t kNibbleToAlpha = 17;  // 0x0 -> 0x00, 0xF -> 0xFF

}  // namespace

void vgl_decode_font_page(std::span<const std::uint8_t> coded, std::span<std::uint8_t> buffer,
                          std::size_t pixel_count) {
  pixel_count = std::min(pixel_count, buffer.size());
  // Each coded byte holds two pixels: decode into the first half, then spread backwards to
  // one byte per pixel (pixel 2i and 2i + 1 lie at or after byte i, so nothing unread is
  // overwritten).
  const std::size_t packed_room = buffer.size() / 2;
  const harrow::fonts::page_decode_result decoded =
      harrow::fonts::decode_page_rle(coded, buffer.first(packed_room));
  const std::size_t packed = std::min(decoded.written, (pixel_count + 1) / 2);
  for (std::size_t i = packed; i-- > 0;) {
    const std::uint8_t byte = buffer[i];
    buffer[2 * i] = static_cast<std::uint8_t>((byte >> 4) * kNibbleToAlpha);
    buffer[2 * i + 1] = static_cast<std::uint8_t>((byte & 0x0F) * kNibbleToAlpha);
  }
  const std::size_t described = std::min(2 * packed, pixel_count);
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(described),
            buffer.begin() + static_cast<std::ptrdiff_t>(pixel_count), std::uint8_t{0});
}
