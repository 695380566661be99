// Start-up costs of images and fonts: decoding the shipped font pages into the texture work
// buffer (before their upload), and the in-place enlargement of a large image. Both run once
// per start; the figures show what they add to it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "harrow/fonts/font_table_data.h"
#include "text_attributes/font_pages.h"
#include "textures/texture_images.h"

namespace {

constexpr std::size_t kWorkBufferBytes = std::size_t{1024} * 1024 * 4;

void BM_DecodeShippedFontPages(benchmark::State& state) {
  const vgl_font_set* table = harrow::fonts::program_font_table();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(table);
  const vgl_font_texture* pages = vgl_font_set_textures(table);
  std::vector<std::uint8_t> work_buffer(kWorkBufferBytes);
  for (auto _ : state) {
    std::size_t offset = table->texture_data_offset;
    for (std::uint32_t p = 0; p < table->texture_count; ++p) {
      vgl_decode_font_page({bytes + offset, pages[p].data_size}, work_buffer,
                           std::size_t{pages[p].width} * pages[p].height);
      offset += pages[p].data_size;
    }
    benchmark::DoNotOptimize(work_buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * table->texture_count * std::int64_t{1024} * 1024);
}
BENCHMARK(BM_DecodeShippedFontPages)->Unit(benchmark::kMillisecond);

// A 1000 x 1000 RGBA image (the largest that is not already a power of two) to 1024 x 1024.
void BM_EnlargeImageInPlace(benchmark::State& state) {
  const bool stretch = state.range(0) != 0;
  std::vector<std::uint8_t> work_buffer(kWorkBufferBytes, 0x5A);
  for (auto _ : state) {
    if (stretch) {
      vgl::textures::enlarge_stretched(work_buffer, {1000, 1000}, {1024, 1024}, 4);
    } else {
      vgl::textures::enlarge_padded(work_buffer, {1000, 1000}, {1024, 1024}, 4);
    }
    benchmark::DoNotOptimize(work_buffer.data());
  }
  state.SetLabel(stretch ? "stretched" : "padded");
}
BENCHMARK(BM_EnlargeImageInPlace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
