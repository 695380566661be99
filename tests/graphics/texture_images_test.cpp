// Pixel work on texture images without GL: power-of-two sizes, the run-length decoder of
// texture words, and the two in-place enlargements.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "textures/texture_images.h"
#include "vgl/texture.h"

namespace {

using vgl::textures::image_size;

TEST(TextureSize, NextPowerOfTwoBetween64AndTheBuffer) {
  struct Case {
    image_size image;
    image_size buffer;
    image_size expected;
  };
  const std::vector<Case> cases = {
      {{100, 30}, {1024, 1024}, {128, 64}},    {{20, 20}, {1024, 1024}, {64, 64}},
      {{64, 65}, {1024, 1024}, {64, 128}},     {{1024, 1}, {1024, 1024}, {1024, 64}},
      {{200, 1000}, {256, 1024}, {256, 1024}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vgl::textures::power_of_two_size(c.image, c.buffer), c.expected)
        << c.image.width << " x " << c.image.height;
  }
}

struct DecodeCase {
  std::string name;
  std::int32_t kind;
  std::vector<std::uint32_t> words;
  std::size_t room;                  // bytes the image holds
  std::uint64_t described;           // bytes the stream stands for
  std::vector<std::uint8_t> output;  // what lands in the image
};

TEST(TextureWords, DecodeRunsAndPixelBytes) {
  // Two equal whole words followed by a count n stand for n + 2 pixels, so {9, 9, 2} gives 4 and
  // {9, 9, 3} gives 5. A pair with no following word gives 2 pixels, and a count of -2 cancels the
  // pair. The return value counts every byte described, even those that do not fit.
  const std::vector<DecodeCase> cases = {
      {"a pair and a count of 2 give four pixels", VGL_TEXTURE_ALPHA, {9, 9, 2}, 4, 4, {9, 9, 9, 9}},
      {"a count of 3 gives one pixel too many", VGL_TEXTURE_ALPHA, {9, 9, 3}, 4, 5, {9, 9, 9, 9}},
      {"a pair at the end gives two pixels", VGL_TEXTURE_ALPHA, {1, 7, 7}, 3, 3, {1, 7, 7}},
      {"a count of -2 gives no pixel", VGL_TEXTURE_ALPHA, {7, 7, 0xFFFFFFFEu, 5}, 1, 1, {5}},
      {"words that differ only above the alpha byte are no pair",
       VGL_TEXTURE_ALPHA,
       {0x0109, 0x0209, 5},
       3,
       3,
       {9, 9, 5}},
      {"RGB takes bits 16-23, 8-15, 0-7", VGL_TEXTURE_RGB, {0xFF112233u}, 3, 3, {0x11, 0x22, 0x33}},
      {"RGBA takes alpha from bits 24-31",
       VGL_TEXTURE_RGBA,
       {0x44112233u, 0x44112233u, 0},
       8,
       8,
       {0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> out(c.room, 0xEE);
    EXPECT_EQ(vgl::textures::decode_texture_words(c.words, c.kind, out), c.described);
    EXPECT_EQ(out, c.output);
  }
}

TEST(TextureWords, AHugeRunStopsAtTheEndOfTheImage) {
  // The image is followed by guard bytes that must stay untouched.
  std::vector<std::uint8_t> memory(16 + 8, 0xEE);
  // The pair 3, 3 with count 0x7FFFFFFF describes far more than 16 bytes. Writing stops at the
  // span's end, and the trailing word 4 is never written.
  const std::vector<std::uint32_t> words = {3, 3, 0x7FFFFFFF, 4};
  const std::uint64_t described =
      vgl::textures::decode_texture_words(words, VGL_TEXTURE_RGBA, std::span(memory).first(16));
  EXPECT_GT(described, 16u);
  EXPECT_EQ(std::vector<std::uint8_t>(memory.begin() + 16, memory.end()), std::vector<std::uint8_t>(8, 0xEE));
}

// Texel (row, column) of a width-wide image of bpp bytes.
std::uint8_t texel(const std::vector<std::uint8_t>& image, std::uint32_t width, std::uint32_t row,
                   std::uint32_t column, std::uint32_t bpp = 1, std::uint32_t byte = 0) {
  // The index is (row × width + column) × bpp + byte. For example, row 1, column 2, width 3 and
  // bpp 3 give (3 + 2) × 3 = 15.
  return image[(std::size_t{row} * width + column) * bpp + byte];
}

TEST(TextureEnlarge, PaddingKeepsThePixelsAndZeroesTheRest) {
  constexpr image_size kImage{3, 2};
  constexpr image_size kTarget{64, 64};
  constexpr std::uint32_t kBpp = 3;
  std::vector<std::uint8_t> buffer(std::size_t{kTarget.width} * kTarget.height * kBpp, 0x5A);
  // The image is packed at the start with values 1..18; the 0x5A filler marks the bytes the
  // enlargement must zero.
  for (std::size_t i = 0; i < 3 * 2 * kBpp; ++i)
    buffer[i] = static_cast<std::uint8_t>(i + 1);

  vgl::textures::enlarge_padded(buffer, kImage, kTarget, kBpp);

  for (std::uint32_t row = 0; row < kTarget.height; ++row) {
    for (std::uint32_t column = 0; column < kTarget.width; ++column) {
      for (std::uint32_t b = 0; b < kBpp; ++b) {
        const bool inside = row < kImage.height && column < kImage.width;
        const auto expected =
            inside ? static_cast<std::uint8_t>((row * kImage.width + column) * kBpp + b + 1) : 0;
        ASSERT_EQ(texel(buffer, kTarget.width, row, column, kBpp, b), expected) << row << ", " << column;
      }
    }
  }
}

TEST(TextureEnlarge, StretchingRepeatsEachPixelOverItsShare) {
  // Rows bottom-up: a b / c d. Each becomes one 32 x 32 quadrant.
  std::vector<std::uint8_t> buffer(64 * 64, 0);
  const std::vector<std::uint8_t> quadrants = {'a', 'b', 'c', 'd'};
  std::copy(quadrants.begin(), quadrants.end(), buffer.begin());
  vgl::textures::enlarge_stretched(buffer, {2, 2}, {64, 64}, 1);
  for (std::uint32_t row = 0; row < 64; ++row) {
    for (std::uint32_t column = 0; column < 64; ++column) {
      // Pixel row r of the 2 × 2 image fills target rows 32r..32r + 31, and the same holds for
      // columns.
      ASSERT_EQ(texel(buffer, 64, row, column), quadrants[(row / 32) * 2 + column / 32])
          << row << ", " << column;
    }
  }

  // Three pixels over 64 columns: column j shows pixel trunc(j * 3 / 64).
  std::vector<std::uint8_t> strip(64 * 64, 0);
  strip[0] = 'x';
  strip[1] = 'y';
  strip[2] = 'z';
  vgl::textures::enlarge_stretched(strip, {3, 1}, {64, 64}, 1);
  // Column 21 gives 63 / 64 → 0 (x), 22 gives 66 / 64 → 1 (y), 42 gives 126 / 64 → 1 (y), and 43
  // gives 129 / 64 → 2 (z). Row 0 and row 63 show the single source row repeated.
  for (std::uint32_t row : {0u, 63u}) {
    EXPECT_EQ(texel(strip, 64, row, 21), 'x');
    EXPECT_EQ(texel(strip, 64, row, 22), 'y');
    EXPECT_EQ(texel(strip, 64, row, 42), 'y');
    EXPECT_EQ(texel(strip, 64, row, 43), 'z');
    EXPECT_EQ(texel(strip, 64, row, 63), 'z');
  }
}

}  // namespace
