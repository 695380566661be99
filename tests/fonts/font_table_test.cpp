/*
 * Checks the font table the program carries against its expected layout. The header describes six
 * fonts and four texture pages, and the glyph records lie back to back after the page descriptors.
 * The glyph map numbers the listed codes in order, and the coded pages decode to the generator's
 * raw output. Each font is tested once per pixel size through a parameterised fixture. The page
 * tests walk every image of every glyph over the decoded pages shared through
 * fonts_test::program_pages, asserting full page size before any alpha is read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harrow/fonts/font_catalogue.h"
#include "harrow/fonts/font_table_data.h"
#include "table_pages.h"

namespace {

namespace catalogue = harrow::fonts;
using fonts_test::DecodedPage;

const vgl_font_set* table() { return catalogue::program_font_table(); }
const vgl_font& font(std::size_t index) { return vgl_font_set_fonts(table())[index]; }
const vgl_bitmap_glyph& glyph(const vgl_font& f, std::uint32_t number) {
  return *reinterpret_cast<const vgl_bitmap_glyph*>(vgl_font_glyph(&f, number));
}
// Byte distance of address from the start of the table, used to check where glyph records are
// stored.
std::size_t offset_in_table(const void* address) {
  return static_cast<std::size_t>(static_cast<const std::uint8_t*>(address) -
                                  reinterpret_cast<const std::uint8_t*>(table()));
}

TEST(FontTableHeader, DescribesSixFontsAndFourPagesStoredAfterTheGlyphRecords) {
  const vgl_font_set& header = *table();
  EXPECT_EQ(header.font_count, 6u);
  EXPECT_EQ(header.texture_count, 4u);
  EXPECT_EQ(header.texture_data_offset, 1086424u);
  EXPECT_EQ(header.table_size, catalogue::program_font_table_bytes().size());
  EXPECT_EQ(header.table_size % 4, 0u);

  // The coded pages follow one another from texture_data_offset, so adding their sizes gives where
  // the last one ends; at most three bytes of padding may come after it.
  std::size_t coded_bytes = 0;
  for (std::uint32_t k = 0; k < header.texture_count; ++k) {
    const vgl_font_texture& page = vgl_font_set_textures(table())[k];
    EXPECT_EQ(page.width, 1024u);
    EXPECT_EQ(page.height, 1024u);
    EXPECT_GT(page.data_size, 0u);
    coded_bytes += page.data_size;
  }
  const std::size_t pages_end = header.texture_data_offset + coded_bytes;
  EXPECT_LE(pages_end, header.table_size);
  EXPECT_LT(header.table_size - pages_end, 4u) << "padding only to a multiple of four";
}

// The parameter is a font index from 0 to 5, paired throughout with the pixel size at the same
// index of catalogue::kPixelSizes.
class ShippedFont : public testing::TestWithParam<std::size_t> {
 protected:
  const vgl_font& record() const { return font(GetParam()); }
};

TEST_P(ShippedFont, RecordDescribesABitmapFontWithAHaloImageInSlotThree) {
  const vgl_font& f = record();
  const std::string expected_name = "Liberation Sans" + std::to_string(catalogue::kPixelSizes[GetParam()]);
  EXPECT_EQ(std::string(f.name), expected_name);
  // The rest of the fixed-size name array past the name must be zero-filled, not merely
  // terminated.
  EXPECT_TRUE(std::all_of(std::begin(f.name) + expected_name.size(), std::end(f.name),
                          [](char c) { return c == '\0'; }));
  EXPECT_EQ(f.glyph_size, 76u);
  EXPECT_EQ(f.glyph_count, 656u);
  EXPECT_EQ(f.kind, VGL_FONT_KIND_BITMAP);
  EXPECT_EQ(f.stroke_offset, 0u);
  const std::array<std::uint8_t, 9> no_slots{};
  const std::array<std::uint8_t, 9> halo_in_slot_three{0, 0, 0, 1, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(no_slots.begin(), no_slots.end(), f.image_slot));
  EXPECT_TRUE(std::equal(halo_in_slot_three.begin(), halo_in_slot_three.end(), f.halo_slot));
  EXPECT_EQ(f.underline_position, 0.0f);
  EXPECT_EQ(f.strikeout_position, 0.0f);

  // Glyph records of all fonts lie back to back between the page descriptors and the pages.
  const std::size_t first_glyph =
      vgl_font_set_textures_offset(6) + 4 * VGL_FONT_TEXTURE_SIZE + GetParam() * 656 * VGL_BITMAP_GLYPH_SIZE;
  EXPECT_EQ(offset_in_table(vgl_font_glyph(&f, 0)), first_glyph);
}

TEST_P(ShippedFont, MapsExactlyTheListedCodesToGlyphsInCodeOrder) {
  const vgl_font& f = record();
  // Codes missing from kMappedCodes map to 0, the missing-character glyph, and the code at index i
  // of the list maps to glyph i + 1.
  std::vector<std::uint16_t> expected(VGL_GLYPH_MAP_SIZE, 0);
  for (std::size_t i = 0; i < catalogue::kMappedCodes.size(); ++i)
    expected[catalogue::kMappedCodes[i]] = static_cast<std::uint16_t>(i + 1);
  std::size_t wrong = 0;
  for (std::uint32_t code = 0; code < VGL_GLYPH_MAP_SIZE; ++code) {
    // Every mismatch is counted, but only the first five are printed, so a broken map cannot flood
    // the log.
    if (f.glyph_map[code] != expected[code] && ++wrong <= 5)
      ADD_FAILURE() << "code " << code << " maps to " << f.glyph_map[code] << ", expected " << expected[code];
  }
  EXPECT_EQ(wrong, 0u);

  EXPECT_EQ(glyph(f, 0).metrics.code, 0u);
  for (std::uint32_t number = 1; number < f.glyph_count; ++number)
    ASSERT_EQ(glyph(f, number).metrics.code, catalogue::kMappedCodes[number - 1]) << number;

  // Landmarks: the first and last printable ASCII, a gap, the last code.
  EXPECT_EQ(f.glyph_map[u' '], 1u);
  // With the 95 printable ASCII codes numbered 1 to 95, '~' is 95, 0x7F is unmapped, and 0xFB02 is
  // 655, the last of the 656 glyph numbers.
  EXPECT_EQ(f.glyph_map[u'~'], 95u);
  EXPECT_EQ(f.glyph_map[0x7F], 0u);
  EXPECT_EQ(f.glyph_map[0xFB02], 655u);
}

TEST_P(ShippedFont, ImagesMatchTheirTextureCoordinatesAndHaloImagesAreGrownByOnePixel) {
  const vgl_font& f = record();
  for (std::uint32_t number = 0; number < f.glyph_count; ++number) {
    SCOPED_TRACE("glyph " + std::to_string(number));
    const vgl_glyph_image& plain = glyph(f, number).images[VGL_PLAIN_IMAGE];
    const vgl_glyph_image& halo = glyph(f, number).images[VGL_HALO_IMAGE];
    for (const vgl_glyph_image& image : {plain, halo}) {
      ASSERT_LT(image.texture_index, 4u);
      // Texture coordinates are fractions of the 1024-pixel page, so their span times 1024 is the
      // image size in pixels; for example, s0 0.25 and s1 0.2578125 give 8 pixels.
      EXPECT_FLOAT_EQ((image.s1 - image.s0) * 1024.0f, image.pixel_width);
      EXPECT_FLOAT_EQ((image.t1 - image.t0) * 1024.0f, image.pixel_height);
      EXPECT_GE(image.s0, 0.0f);
      EXPECT_GE(image.t0, 0.0f);
      EXPECT_LE(image.s1, 1.0f);
      EXPECT_LE(image.t1, 1.0f);
    }
    // An empty plain image ends the check here; the halo offset and size rules below apply only to
    // glyphs with ink.
    if (plain.pixel_width == 0 || plain.pixel_height == 0) {
      EXPECT_EQ(halo.pixel_width * halo.pixel_height, 0) << "a glyph without ink has no halo";
      continue;
    }
    // The halo starts one pixel left of and below the plain image and is two pixels larger each
    // way; for example, a 5 × 7 image at (1, -2) gives a 7 × 9 halo at (0, -3).
    EXPECT_EQ(halo.x_offset, plain.x_offset - 1);
    EXPECT_EQ(halo.y_offset, plain.y_offset - 1);
    EXPECT_EQ(halo.pixel_width, plain.pixel_width + 2);
    EXPECT_EQ(halo.pixel_height, plain.pixel_height + 2);
  }
}

// Instances are named Px followed by the pixel size, not by their index.
INSTANTIATE_TEST_SUITE_P(SixSizes, ShippedFont, testing::Range<std::size_t>(0, 6),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return "Px" + std::to_string(catalogue::kPixelSizes[info.param]);
                         });

// Reads the whole file as bytes; a missing file gives an empty vector, which the size assertion
// that follows reports together with the path.
std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FontTablePages, DecodeToThePagesTheGeneratorPacked) {
  const std::vector<std::uint8_t> packed = read_file(FONT_PAGES_RAW);
  // FONT_PAGES_RAW holds the four pages one after another, each kPackedPageBytes long.
  ASSERT_EQ(packed.size(), 4 * catalogue::kPackedPageBytes) << FONT_PAGES_RAW;
  const std::vector<DecodedPage>& pages = fonts_test::program_pages(table());
  ASSERT_EQ(pages.size(), 4u);
  for (std::size_t k = 0; k < pages.size(); ++k) {
    SCOPED_TRACE("page " + std::to_string(k));
    // No page may overflow the work buffer, and each decoded page must equal its own slice of the
    // raw file.
    EXPECT_FALSE(pages[k].result.overflowed);
    ASSERT_EQ(pages[k].packed.size(), catalogue::kPackedPageBytes);
    EXPECT_TRUE(std::equal(pages[k].packed.begin(), pages[k].packed.end(),
                           packed.begin() + static_cast<std::ptrdiff_t>(k * catalogue::kPackedPageBytes)));
  }
}

// An image's place on its page in whole pixels: page index, left column, bottom row (rows count
// from the bottom), width and height.
struct PageRect {
  std::uint32_t page, x, y, width, height;
};

PageRect rect_of(const vgl_glyph_image& image) {
  // Truncates the scaled texture coordinates to get the left column and bottom row.
  return {image.texture_index, static_cast<std::uint32_t>(image.s0 * 1024.0f),
          static_cast<std::uint32_t>(image.t0 * 1024.0f), image.pixel_width, image.pixel_height};
}

TEST(FontTablePages, ImagesNeverOverlapAndAllInkLiesInsideSomeImage) {
  const std::vector<DecodedPage>& pages = fonts_test::program_pages(table());
  // Counts, per page, how many images claim each pixel; the post-increment adds one overlap each
  // time a pixel is claimed after the first.
  std::vector<std::vector<std::uint8_t>> owned(4, std::vector<std::uint8_t>(1024 * 1024, 0));
  std::size_t overlaps = 0;
  for (std::size_t i = 0; i < table()->font_count; ++i) {
    for (std::uint32_t number = 0; number < font(i).glyph_count; ++number) {
      // Every image slot of every glyph in all fonts claims its area, so plain and halo images
      // must occupy separate regions.
      for (const vgl_glyph_image& image : glyph(font(i), number).images) {
        const PageRect r = rect_of(image);
        for (std::uint32_t y = r.y; y < r.y + r.height; ++y)
          for (std::uint32_t x = r.x; x < r.x + r.width; ++x)
            overlaps += owned[r.page][y * 1024 + x]++ != 0;
      }
    }
  }
  EXPECT_EQ(overlaps, 0u) << "pixels claimed by two images";

  for (std::size_t k = 0; k < pages.size(); ++k) {
    ASSERT_EQ(pages[k].packed.size(), catalogue::kPackedPageBytes);
    std::size_t stray = 0;
    for (std::uint32_t y = 0; y < 1024; ++y)
      for (std::uint32_t x = 0; x < 1024; ++x)
        stray += pages[k].alpha(x, y) != 0 && owned[k][y * 1024 + x] == 0;
    EXPECT_EQ(stray, 0u) << "ink outside every image on page " << k;
  }
}

// Alpha of pixel (x, y) inside rectangle r, or 0 outside it, so neighbours beyond an image's edge
// count as empty.
std::uint8_t image_alpha(const DecodedPage& page, const PageRect& r, int x, int y) {
  if (x < 0 || y < 0 || x >= static_cast<int>(r.width) || y >= static_cast<int>(r.height))
    return 0;
  return page.alpha(r.x + static_cast<std::uint32_t>(x), r.y + static_cast<std::uint32_t>(y));
}

// The halo must cover every pixel next to ink so that the outline closes around the text.
TEST(FontTablePages, HaloImagesHoldThePlainImageSpreadByOnePixel) {
  const std::vector<DecodedPage>& pages = fonts_test::program_pages(table());
  for (const DecodedPage& page : pages)
    ASSERT_EQ(page.packed.size(), catalogue::kPackedPageBytes);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < table()->font_count; ++i) {
    for (std::uint32_t number = 0; number < font(i).glyph_count; ++number) {
      const PageRect plain = rect_of(glyph(font(i), number).images[VGL_PLAIN_IMAGE]);
      const PageRect halo = rect_of(glyph(font(i), number).images[VGL_HALO_IMAGE]);
      if (plain.width == 0)
        continue;
      // Halo pixel (x, y) lies over plain pixel (x - 1, y - 1), because the halo starts one pixel
      // earlier. Its 3 × 3 neighbourhood in plain coordinates therefore spans x - 2 to x and y - 2
      // to y, and the halo must hold that neighbourhood's strongest alpha. For example, halo (0,
      // 0) sees only plain (0, 0).
      for (int y = 0; y < static_cast<int>(halo.height); ++y) {
        for (int x = 0; x < static_cast<int>(halo.width); ++x) {
          std::uint8_t strongest = 0;
          for (int dy = -2; dy <= 0; ++dy)
            for (int dx = -2; dx <= 0; ++dx)
              strongest = std::max(strongest, image_alpha(pages[plain.page], plain, x + dx, y + dy));
          wrong += image_alpha(pages[halo.page], halo, x, y) != strongest;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
