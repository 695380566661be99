// Image choice of bitmap glyphs and the growth of stroke glyphs, without GL.

#include <gtest/gtest.h>

#include <vector>

#include "glyphs/glyph_geometry.h"
#include "harrow/fonts/font_table_data.h"

namespace {

// Fonts come from the set built over the program's font table; the tests below use indexes 0 to 5
// of it.
const vgl_font& font(std::size_t index) {
  return vgl_font_set_fonts(harrow::fonts::program_font_table())[index];
}

// One width-slot base, the image each pass must pick, and whether that slot carries a halo image;
// both passes must report the same flag.
struct ImageCase {
  std::uint32_t width_slot_base;
  std::uint8_t main_image;
  std::uint8_t halo_image;
  bool has_halo_image;
};

class GlyphImageChoice : public testing::TestWithParam<ImageCase> {};

// Callers pass the base in the main pass and the base + 2 in the halo pass.
TEST_P(GlyphImageChoice, BothPassesUseTheSameSlotOfTheShippedFonts) {
  const ImageCase& c = GetParam();
  // Each of the first six fonts must give the same answer, so the slot rules cannot differ from
  // font to font.
  for (std::size_t f = 0; f < 6; ++f) {
    const vgl_image_choice main = vgl_choose_glyph_image(font(f), c.width_slot_base, false);
    const vgl_image_choice halo = vgl_choose_glyph_image(font(f), c.width_slot_base + 2, true);
    EXPECT_EQ(main.image, c.main_image);
    EXPECT_EQ(halo.image, c.halo_image);
    EXPECT_EQ(main.slot_has_halo_image, c.has_halo_image);
    EXPECT_EQ(halo.slot_has_halo_image, c.has_halo_image);
  }
}

INSTANTIATE_TEST_SUITE_P(Slots, GlyphImageChoice,
                         testing::Values(ImageCase{0, 0, 0, false},  // line-width index 0 or 1
                                         ImageCase{1, 0, 1, true},   // index 2: the grown halo image
                                         ImageCase{2, 0, 0, false},
                                         ImageCase{6, 0, 0, false},     // index 7, the last slot
                                         ImageCase{40, 0, 0, false}));  // corrupt base: the last slot

// One stroke with its mode, its vertical scale sy and the y each point must be drawn at.
struct StrokeCase {
  const char* name;
  std::uint16_t mode;
  std::vector<vgl_stroke_point> points;
  float sy;
  std::vector<float> drawn_y;  // pen at y = 100
};

class StrokeGrowth : public testing::TestWithParam<StrokeCase> {};

TEST_P(StrokeGrowth, OpenStrokesGrowAtEndsAndTurningPoints) {
  const StrokeCase& c = GetParam();
  ASSERT_EQ(c.points.size(), c.drawn_y.size());
  for (std::size_t i = 0; i < c.points.size(); ++i) {
    // Expected y is 100 plus point y times sy, moved outward by 0.6 × sy where the stroke grows:
    // downward with sy 2 gives 100 + 20 + 1.2 = 121.2 and 100 − 1.2 = 98.8.
    EXPECT_NEAR(vgl_stroke_point_y(c.points, i, c.mode, 100.0f, c.sy), c.drawn_y[i], 1e-4)
        << c.name << " point " << i;
  }
}

// Mode codes passed to vgl_stroke_point_y; only the strip cases show growth.
constexpr std::uint16_t kStrip = 2;
constexpr std::uint16_t kLoop = 3;

// In these cases a strip point grows only when every neighbour lies strictly above it or every one
// strictly below, so the level start, the middle of "rising through" and a lone point keep their
// plain y.
INSTANTIATE_TEST_SUITE_P(
    Strokes, StrokeGrowth,
    testing::Values(
        StrokeCase{"vertical", kStrip, {{0, 0}, {0, 10}}, 1.0f, {99.4f, 110.6f}},
        StrokeCase{"vertical downwards, sy 2", kStrip, {{0, 10}, {0, 0}}, 2.0f, {121.2f, 98.8f}},
        StrokeCase{"loop", kLoop, {{0, 0}, {0, 10}}, 1.0f, {100.0f, 110.0f}},
        StrokeCase{"horizontal start", kStrip, {{0, 0}, {5, 0}, {5, 10}}, 1.0f, {100.0f, 100.0f, 110.6f}},
        StrokeCase{"V", kStrip, {{0, 10}, {5, 0}, {10, 10}}, 1.0f, {110.6f, 99.4f, 110.6f}},
        StrokeCase{"rising through", kStrip, {{0, 0}, {1, 5}, {2, 10}}, 1.0f, {99.4f, 105.0f, 110.6f}},
        StrokeCase{"single point", kStrip, {{3, 4}}, 1.0f, {104.0f}}));

}  // namespace
