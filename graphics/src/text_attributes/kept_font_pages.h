#ifndef VGL_TEXT_ATTRIBUTES_KEPT_FONT_PAGES_H
#define VGL_TEXT_ATTRIBUTES_KEPT_FONT_PAGES_H

// The font pages of the loaded table, kept decoded on the CPU beside their textures, so that
// a run of glyphs can be composed from the same texels the textures hold. Pages are kept as
// the coded stream decodes them: two pixels a byte, the first pixel in the high nibble.
// The store belongs to the process, as the context does; it grows when a table with larger
// pages is loaded and keeps its memory.

#include <cstddef>
#include <cstdint>
#include <span>

struct vgl_kept_font_page {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::uint8_t* packed = nullptr;  // null: the page is not kept

  // Alpha of pixel (x, y) as the texture holds it (a 4-bit value v is v * 17).
  std::uint8_t alpha(std::uint32_t x, std::uint32_t y) const {
    const std::size_t pixel = std::size_t{y} * width + x;
    const std::uint8_t byte = packed[pixel / 2];
    return static_cast<std::uint8_t>(((pixel % 2 == 0 ? byte >> 4 : byte) & 0x0F) * 17);
  }
};

// Forgets every kept page (their memory stays for the next table).
void vgl_forget_kept_font_pages();

// Room for page `slot` of `width` x `height` pixels, ((width x height) + 1) / 2 bytes, or an
// empty span when the page cannot be kept (the slot is out of range or memory is short).
// The page counts as kept once vgl_keep_font_page has been called for it.
std::span<std::uint8_t> vgl_font_page_room(std::uint32_t slot, std::uint32_t width, std::uint32_t height);
void vgl_keep_font_page(std::uint32_t slot);

// Page `slot`, or a page whose `packed` is null when it is not kept.
vgl_kept_font_page vgl_kept_font_page_at(std::uint32_t slot);

#endif
