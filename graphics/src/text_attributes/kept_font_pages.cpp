/*
 * Keeps packed font pages per slot in a function-static vector. A caller asks vgl_font_page_room
 * for room, fills it, and then calls vgl_keep_font_page. Only after that does
 * vgl_kept_font_page_at return the page. Forgetting clears only the flags.
 */
#include "text_attributes/kept_font_pages.h"

#include <new>
#include <vector>

#include "state/resource_state.h"

namespace {

struct kept_page {
  std::vector<std::uint8_t> bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool kept = false;
};

std::vector<kept_page>& store() {
  static std::vector<kept_page> pages;
  return pages;
}

}  // namespace

void vgl_forget_kept_font_pages() {
  for (kept_page& page : store()) {
    page.kept = false;
  }
}

std::span<std::uint8_t> vgl_font_page_room(std::uint32_t slot, std::uint32_t width, std::uint32_t height) {
  if (slot >= kVglFontTextureSlots) {
    return {};
  }
  // Two pixels a byte, rounded up: a 3 x 3 page needs 5 bytes.
  const std::size_t bytes = (std::size_t{width} * height + 1) / 2;
  try {
    std::vector<kept_page>& pages = store();
    if (pages.size() <= slot) {
      pages.resize(std::size_t{slot} + 1);
    }
    kept_page& page = pages[slot];
    // Buffers only grow. Clearing kept stops a page that is being refilled from being read.
    if (page.bytes.size() < bytes) {
      page.bytes.resize(bytes);
    }
    page.kept = false;
    page.width = width;
    page.height = height;
    return {page.bytes.data(), bytes};
  } catch (const std::bad_alloc&) {
    return {};
  }
}

void vgl_keep_font_page(std::uint32_t slot) {
  std::vector<kept_page>& pages = store();
  if (slot < pages.size()) {
    pages[slot].kept = true;
  }
}

vgl_kept_font_page vgl_kept_font_page_at(std::uint32_t slot) {
  const std::vector<kept_page>& pages = store();
  if (slot >= pages.size() || !pages[slot].kept) {
    return {};
  }
  const kept_page& page = pages[slot];
  return {page.width, page.height, page.bytes.data()};
}
