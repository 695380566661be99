/*
 * Places rectangles on a fixed number of square pages row by row in shelves: place_group orders a
 * group's images tallest first and hands them to place one by one. place fills the current shelf
 * left to right, opens a new shelf above it when the image is too wide or too tall for it, and
 * moves to a new page when no shelf fits. The cursor (page_, shelf_y_, shelf_x_, shelf_height_)
 * persists across groups, so later groups continue where earlier ones stopped.
 */
#include "shelf_packer.h"

#include <algorithm>
#include <numeric>

namespace fontgen {

ShelfPacker::ShelfPacker(std::uint32_t page_side, std::uint32_t page_count, std::uint32_t gutter)
    : side_(page_side), page_count_(page_count), gutter_(gutter) {}

void ShelfPacker::open_shelf() {
  shelf_y_ += shelf_height_;
  shelf_height_ = 0;
  shelf_x_ = 0;
}

bool ShelfPacker::place(const ImageSize& image, Placement& placement) {
  // The gutter is counted into the image's footprint, so it lies to the right and above.
  const std::uint32_t width = image.width + gutter_;
  const std::uint32_t height = image.height + gutter_;
  if (width > side_ || height > side_)
    return false;
  const bool shelf_in_use = shelf_x_ > 0;
  // Within a group images come tallest first, so a too-tall image only happens when a new group
  // starts on a shelf opened by the previous one.
  if (shelf_in_use && (shelf_x_ + width > side_ || height > shelf_height_))
    open_shelf();
  if (shelf_y_ + height > side_) {
    // The last page is full: the image does not fit anywhere.
    if (page_ + 1 >= page_count_)
      return false;
    ++page_;
    shelf_y_ = shelf_height_ = shelf_x_ = 0;
  }
  placement = {page_, shelf_x_, shelf_y_};
  shelf_x_ += width;
  shelf_height_ = std::max(shelf_height_, height);
  return true;
}

std::optional<std::vector<Placement>> ShelfPacker::place_group(std::span<const ImageSize> images) {
  // Tallest first keeps the shelves full; ties keep their order so the result is stable.
  std::vector<std::size_t> order(images.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return images[a].height > images[b].height; });

  std::vector<Placement> placements(images.size());
  for (std::size_t index : order) {
    const ImageSize& image = images[index];
    // Zero-area images keep the default placement (page 0 at the origin) and advance nothing.
    if (image.width == 0 || image.height == 0)
      continue;
    if (!place(image, placements[index]))
      return std::nullopt;
  }
  return placements;
}

}  // namespace fontgen
