#ifndef VGL_TEXT_ATTRIBUTES_FONT_PAGES_H
#define VGL_TEXT_ATTRIBUTES_FONT_PAGES_H

// Font texture pages: decoding a run-length coded page of 4-bit alpha into 8-bit alpha.

#include <cstddef>
#include <cstdint>
#include <span>

// Decodes `coded` into `buffer` from its start as one alpha byte per pixel (a 4-bit value v
// becomes v * 17). Writes nothing past `buffer`; the first `pixel_count` bytes (those
// uploaded) are always defined: pixels the code does not describe are 0.
void vgl_decode_font_page(std::span<const std::uint8_t> coded, std::span<std::uint8_t> buffer,
                          std::size_t pixel_count);

#endif
