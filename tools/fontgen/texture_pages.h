#ifndef HARROW_FONTGEN_TEXTURE_PAGES_H
#define HARROW_FONTGEN_TEXTURE_PAGES_H

#include <cstdint>
#include <vector>

#include "font_source.h"
#include "shelf_packer.h"

namespace fontgen {

// Square pages of 4-bit alpha, one value per pixel while glyphs are drawn into them.
class TexturePages {
 public:
  TexturePages(std::uint32_t side, std::uint32_t count);

  // Copies the bitmap with its bottom row on page row placement.y.
  void blit(const Placement& placement, const Bitmap& bitmap);

  // The page as uploaded: rows bottom first, two pixels per byte, the left one in the high
  // nibble.
  std::vector<std::uint8_t> packed(std::uint32_t page) const;

  std::uint32_t side() const { return side_; }
  std::uint32_t count() const { return static_cast<std::uint32_t>(pixels_.size()); }

 private:
  std::uint32_t side_;
  std::vector<std::vector<std::uint8_t>> pixels_;
};

}  // namespace fontgen

#endif
