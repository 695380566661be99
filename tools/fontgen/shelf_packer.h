#ifndef HARROW_FONTGEN_SHELF_PACKER_H
#define HARROW_FONTGEN_SHELF_PACKER_H

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fontgen {

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Where an image lies: page, and its lower-left pixel (rows counted from the bottom, as the
// page is uploaded).
struct Placement {
  std::uint32_t page = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// Packs images onto square pages in shelves, group after group (one group per font), so that
// each font occupies as few pages as possible. Every image keeps `gutter` empty pixels to its
// right and above it so that filtered sampling never picks up a neighbour. Deterministic:
// the same sizes always give the same placements.
class ShelfPacker {
 public:
  ShelfPacker(std::uint32_t page_side, std::uint32_t page_count, std::uint32_t gutter);

  // Places one group; images of zero area get page 0 at (0, 0) and take no space.
  // Returns nothing when the pages are full.
  std::optional<std::vector<Placement>> place_group(std::span<const ImageSize> images);

  // Pages touched so far (the current page included).
  std::uint32_t pages_used() const { return page_ + 1; }

 private:
  bool place(const ImageSize& image, Placement& placement);
  void open_shelf();

  std::uint32_t side_;
  std::uint32_t page_count_;
  std::uint32_t gutter_;
  std::uint32_t page_ = 0;
  std::uint32_t shelf_y_ = 0;
  std::uint32_t shelf_height_ = 0;
  std::uint32_t shelf_x_ = 0;
};

}  // namespace fontgen

#endif
