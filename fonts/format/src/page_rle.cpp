#include "harrow/fonts/page_rle.h"

#include <algorithm>

namespace harrow::fonts {

namespace {

void append_run(std::vector<std::uint8_t>& coded, std::uint8_t value, std::size_t length) {
  if (length == 1) {
    coded.push_back(value);
    return;
  }
  const std::size_t extra = length - 2;
  coded.insert(coded.end(), {value, value, static_cast<std::uint8_t>(extra >> 8),
                             static_cast<std::uint8_t>(extra & 0xFF)});
}

}  // namespace

std::vector<std::uint8_t> encode_page_rle(std::span<const std::uint8_t> packed) {
  std::vector<std::uint8_t> coded;
  std::size_t i = 0;
  while (i < packed.size()) {
    const std::uint8_t value = packed[i];
    std::size_t length = 1;
    while (i + length < packed.size() && packed[i + length] == value && length < kLongestRun)
      ++length;
    // A capped run leaves the rest of its bytes to the next round: a single one comes out
    // as a literal, which the decoder cannot mistake for a pair because the run ends there.
    append_run(coded, value, length);
    i += length;
  }
  return coded;
}

page_decode_result decode_page_rle(std::span<const std::uint8_t> coded,
                                   std::span<std::uint8_t> out) noexcept {
  std::size_t in = 0;
  std::size_t written = 0;
  while (in < coded.size()) {
    const std::uint8_t value = coded[in];
    std::size_t length = 1;
    if (in + 1 < coded.size() && coded[in + 1] == value) {
      if (in + 3 < coded.size()) {
        length = (std::size_t{coded[in + 2]} << 8 | coded[in + 3]) + 2;
        in += 4;
      } else {
        length = 2;
        in += 2;
      }
    } else {
      in += 1;
    }
    const std::size_t room = out.size() - written;
    const std::size_t fill = std::min(length, room);
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(written), fill, value);
    written += fill;
    if (fill < length)
      return {written, true};
  }
  return {written, false};
}

}  // namespace harrow::fonts
