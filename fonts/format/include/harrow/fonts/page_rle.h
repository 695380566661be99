#ifndef HARROW_FONTS_PAGE_RLE_H
#define HARROW_FONTS_PAGE_RLE_H

// Run-length code of font texture pages. Each byte of a page holds two 4-bit alpha values.
//  - a byte b not immediately followed by the same byte stands for itself;
//  - b b hi lo stands for b repeated hi * 256 + lo + 2 times (2..65537);
//  - a pair b b with fewer than two bytes after it stands for b twice; a single byte left
//    after such a pair stands for itself.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace harrow::fonts {

inline constexpr std::size_t kLongestRun = 65537;

// Codes `packed` so that decode_page_rle gives it back exactly.
std::vector<std::uint8_t> encode_page_rle(std::span<const std::uint8_t> packed);

struct page_decode_result {
  std::size_t written;  // bytes written to the output
  bool overflowed;      // the code describes more bytes than the output holds
};

// Decodes `coded` into `out` from its start. Reads no byte past `coded` and writes no byte
// past `out`: when the output is full, decoding stops and reports the overflow.
page_decode_result decode_page_rle(std::span<const std::uint8_t> coded, std::span<std::uint8_t> out) noexcept;

}  // namespace harrow::fonts

#endif
