// Font page run-length code: any input decodes without reading or writing out of bounds,
// and any byte string survives encoding and decoding unchanged.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "harrow/fonts/page_rle.h"

namespace {

void decode_into_small_output(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return;
  // The first byte picks an output size of 0..1020 bytes, often too small for the code.
  const std::size_t capacity = std::size_t{data[0]} * 4;
  auto out = std::make_unique<std::uint8_t[]>(capacity + 1);  // exact heap block plus one
  out[capacity] = 0x5A;
  const auto result = harrow::fonts::decode_page_rle({data + 1, size - 1}, {out.get(), capacity});
  if (result.written > capacity || out[capacity] != 0x5A)
    __builtin_trap();
}

// Byte pairs (value, length code) become short runs; the longest runs are covered by the unit
// tests, whose byte-by-byte cost would slow every fuzz run here.
std::size_t run_length(std::uint8_t code) { return code % 16 + 1u; }

void round_trip(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> input;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    input.insert(input.end(), run_length(data[i + 1]), data[i]);
  const std::vector<std::uint8_t> coded = harrow::fonts::encode_page_rle(input);
  std::vector<std::uint8_t> decoded(input.size());
  const auto result = harrow::fonts::decode_page_rle(coded, decoded);
  if (result.overflowed || result.written != input.size() || decoded != input)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decode_into_small_output(data, size);
  round_trip(data, size);
  return 0;
}
