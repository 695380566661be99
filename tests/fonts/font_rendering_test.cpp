// The generated glyphs checked against FreeType's own rendering of the same face.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <string>

#include "harrow/fonts/font_catalogue.h"
#include "harrow/fonts/font_table_data.h"
#include "table_pages.h"

namespace {

namespace catalogue = harrow::fonts;

// All tests share one FreeType library and one face opened from LIBERATION_SANS_PATH, created once
// per suite and released after its last test.
class FreeTypeReference : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    ASSERT_EQ(FT_New_Face(library_, LIBERATION_SANS_PATH, 0, &face_), 0) << LIBERATION_SANS_PATH;
  }
  static void TearDownTestSuite() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }

  static const vgl_font& font(std::size_t index) {
    return vgl_font_set_fonts(catalogue::program_font_table())[index];
  }
  // Looks up the glyph number that the font's map gives code and reads that record as a bitmap
  // glyph; an unmapped code gives glyph 0.
  static const vgl_bitmap_glyph& glyph_of(const vgl_font& f, std::uint16_t code) {
    return *reinterpret_cast<const vgl_bitmap_glyph*>(vgl_font_glyph(&f, f.glyph_map[code]));
  }
  // Sets the face's pixel size and loads glyph_index into the face's single glyph slot, which the
  // next call overwrites, so callers read it before loading again. Failures are non-fatal so the
  // caller's checks still run.
  static FT_GlyphSlot load(std::uint32_t pixel_size, std::uint32_t glyph_index, FT_Int32 flags) {
    EXPECT_EQ(FT_Set_Pixel_Sizes(face_, 0, pixel_size), 0);
    EXPECT_EQ(FT_Load_Glyph(face_, glyph_index, flags), 0);
    return face_->glyph;
  }

  static inline FT_Library library_ = nullptr;
  static inline FT_Face face_ = nullptr;
};

// Letters with and without descenders, wide and narrow, a digit, punctuation, Cyrillic,
// a symbol and a ligature from the upper end of the code range.
constexpr std::uint16_t kSampleCodes[] = {u'A', u'g', u'W', u'1', u'.', 0x0416, 0x20AC, 0xFB01};

TEST_F(FreeTypeReference, MetricsAgreeWithTheUnhintedOutlineWithinAPixel) {
  for (std::size_t i = 0; i < catalogue::kPixelSizes.size(); ++i) {
    const std::uint32_t pixels = catalogue::kPixelSizes[i];
    for (std::uint16_t code : kSampleCodes) {
      SCOPED_TRACE("size " + std::to_string(pixels) + " code " + std::to_string(code));
      const vgl_glyph& metrics = glyph_of(font(i), code).metrics;
      const FT_GlyphSlot slot = load(pixels, FT_Get_Char_Index(face_, code), FT_LOAD_NO_HINTING);
      // linearHoriAdvance is 16.16 fixed point and the bearing and width are 26.6, hence the
      // divisions by 65536 and 64; for example, 640 in 26.6 is 10 pixels.
      const float advance = static_cast<float>(slot->linearHoriAdvance) / 65536.0f;
      const float ink_top = static_cast<float>(slot->metrics.horiBearingY) / 64.0f;
      const float ink_right = static_cast<float>(slot->metrics.horiBearingX + slot->metrics.width) / 64.0f;
      // height is checked against the top of the ink above the baseline and width against its
      // right edge, the latter with 1.5 pixels of slack.
      EXPECT_NEAR(metrics.advance, advance, 1.0f);
      EXPECT_NEAR(metrics.height, ink_top, 1.0f);
      EXPECT_NEAR(metrics.width, ink_right, 1.5f);
      // The line gap must be positive and under half the pixel size; for a size of 12 pixels, that
      // means under 6.
      EXPECT_GT(metrics.line_gap, 0.0f);
      EXPECT_LT(metrics.line_gap, 0.5f * static_cast<float>(pixels));
    }
  }
}

TEST_F(FreeTypeReference, MissingCharacterGlyphIsTheFacesOwn) {
  for (std::size_t i = 0; i < catalogue::kPixelSizes.size(); ++i) {
    // Glyph number 0 is the missing-character glyph, and FreeType's glyph index 0 is the face's
    // own fallback, whose advance must match exactly.
    const vgl_bitmap_glyph& missing = *reinterpret_cast<const vgl_bitmap_glyph*>(vgl_font_glyph(&font(i), 0));
    const FT_GlyphSlot slot = load(catalogue::kPixelSizes[i], 0, FT_LOAD_DEFAULT);
    EXPECT_EQ(missing.metrics.advance, static_cast<float>(slot->advance.x) / 64.0f);
    EXPECT_GT(missing.images[VGL_PLAIN_IMAGE].pixel_height, 0);
  }
}

// Compares the plain image cut from the decoded page with FreeType's hinted rendering:
// catches flipped rows, swapped nibbles and misplaced images.
TEST_F(FreeTypeReference, PlainImagesReproduceFreeTypesRenderingOnThePage) {
  const auto& pages = fonts_test::program_pages(catalogue::program_font_table());
  // alpha() indexes packed without bounds checks, so every page must be full size before any pixel
  // is read.
  for (const auto& page : pages)
    ASSERT_EQ(page.packed.size(), catalogue::kPackedPageBytes);
  for (std::size_t i = 0; i < catalogue::kPixelSizes.size(); ++i) {
    for (std::uint16_t code : kSampleCodes) {
      SCOPED_TRACE("size " + std::to_string(catalogue::kPixelSizes[i]) + " code " + std::to_string(code));
      const vgl_glyph_image& image = glyph_of(font(i), code).images[VGL_PLAIN_IMAGE];
      const FT_GlyphSlot slot =
          load(catalogue::kPixelSizes[i], FT_Get_Char_Index(face_, code), FT_LOAD_RENDER);
      const FT_Bitmap& bitmap = slot->bitmap;
      ASSERT_EQ(image.pixel_width, bitmap.width);
      ASSERT_EQ(image.pixel_height, bitmap.rows);
      EXPECT_EQ(image.x_offset, slot->bitmap_left);
      // The image's y_offset is the bitmap's bottom edge relative to the baseline: bitmap_top
      // minus the row count.
      EXPECT_EQ(image.y_offset, slot->bitmap_top - static_cast<int>(bitmap.rows));

      const auto& page = pages[image.texture_index];
      // Texture coordinates are fractions of the 1024-pixel page; rounding s0 and t0 times 1024
      // recovers the image's left column and bottom row.
      const auto left = static_cast<std::uint32_t>(std::lround(image.s0 * 1024.0f));
      const auto bottom = static_cast<std::uint32_t>(std::lround(image.t0 * 1024.0f));
      int worst = 0;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        for (unsigned column = 0; column < bitmap.width; ++column) {
          const int coverage = bitmap.buffer[static_cast<int>(row) * bitmap.pitch + static_cast<int>(column)];
          // FreeType row 0 is the top, but page rows count from the bottom, so row r maps to page
          // row bottom + rows - 1 - r. The 4-bit alpha times 17 spans 0 to 255, like coverage (15
          // × 17 = 255).
          const int alpha = page.alpha(left + column, bottom + bitmap.rows - 1 - row) * 17;
          worst = std::max(worst, std::abs(alpha - coverage));
        }
      }
      // Alpha steps of 17 make 8.5 the largest error that correct rounding can leave, so the
      // tolerance is 9.
      EXPECT_LE(worst, 9) << "more than half a 4-bit step from FreeType's coverage";
    }
  }
}

}  // namespace
