/*
 * Holds the texture pages as one 4-bit value per byte, rows counted from the bottom; blit copies a
 * glyph image to its placement and packed turns a page into two pixels per byte for coding and
 * output.
 */
#include "texture_pages.h"

#include <stdexcept>

namespace fontgen {

TexturePages::TexturePages(std::uint32_t side, std::uint32_t count)
    : side_(side), pixels_(count, std::vector<std::uint8_t>(std::size_t{side} * side, 0)) {
  // packed pairs neighbouring pixels, so an odd side would split a pixel pair across rows.
  if (side % 2 != 0)
    throw std::invalid_argument("a page row must fill whole bytes");
}

void TexturePages::blit(const Placement& placement, const Bitmap& bitmap) {
  if (bitmap.empty())
    return;
  const auto columns = static_cast<std::uint32_t>(bitmap.columns);
  const auto rows = static_cast<std::uint32_t>(bitmap.rows);
  // A placement from the packer always fits; one that does not stops the run.
  if (placement.page >= pixels_.size() || placement.x + columns > side_ || placement.y + rows > side_)
    throw std::logic_error("glyph image placed outside its page");
  std::vector<std::uint8_t>& page = pixels_[placement.page];
  for (std::uint32_t row = 0; row < rows; ++row) {
    // Bitmaps are stored top row first; the page counts rows from the bottom.
    const std::uint32_t page_row = placement.y + rows - 1 - row;
    for (std::uint32_t column = 0; column < columns; ++column)
      page[std::size_t{page_row} * side_ + placement.x + column] =
          bitmap.at(static_cast<int>(column), static_cast<int>(row));
  }
}

std::vector<std::uint8_t> TexturePages::packed(std::uint32_t page) const {
  const std::vector<std::uint8_t>& pixels = pixels_.at(page);
  std::vector<std::uint8_t> bytes(pixels.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(pixels[2 * i] << 4 | pixels[2 * i + 1]);
  return bytes;
}

}  // namespace fontgen
