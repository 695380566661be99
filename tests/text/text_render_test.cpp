// Text drawn for real in the headless context with the generated fonts and read back: where
// the ink lands, how the halo looks, what the default font and missing glyphs draw, how
// multi-line text and text areas are laid out, the error rules and the state left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "harrow/testing/gl_recorder.h"
#include "text_drawing_fixture.h"

namespace harrow::testing {
namespace {

// Text is drawn through the vgl calls into the headless context and the panel is read back; ink
// boxes or single pixels are compared with positions computed from the library's own measurements
// (runs, advances, glyph images) at the current text scale. The fixture subclasses fix a font and
// an anchor (multi-line text, text areas) or draw one tall glyph (the halo tests) and then probe
// rows and columns around it. A GlRecorder made just before a draw captures that draw's GL calls
// so that draws, quads and alpha tests can be counted. The table-driven tests (error rows, text
// calls) start each row with new_frame, so no state or error of a previous row carries over.
constexpr float kTolerance = 1.5f;  // pixels: edges of filtered, antialiased ink

class TextRenderTest : public TextDrawingTest {
 protected:
  // Width and height of the whole run at the current text scale; the alignment test shifts the pen
  // by fractions of these.
  vgl_run_size run_of(int font_index, std::string_view text) {
    return vgl_measure_run(font(font_index), codes_of(text), scale());
  }

  // Advance width of the text at the current x scale, used to find where the pen of a later
  // character starts.
  float advance_of(int font_index, std::string_view text) {
    return vgl_measure_width(font(font_index), codes_of(text), scale().x, false);
  }

  // Ink of the plain image left of the pen, in drawing units.
  float left_bearing(int font_index, char c) {
    // Image 0 is taken as the glyph's plain image; its x_offset is multiplied by the x scale so
    // that it can be added to a pen position in panel pixels.
    const vgl_glyph& glyph = vgl_glyph_of(font(font_index), static_cast<std::uint16_t>(c));
    return vgl_glyph_images(&glyph)[0].x_offset * scale().x;
  }

  static void write(float x, float y, std::string_view text) {
    vgluWriteText(x, y, text.data(), static_cast<std::int32_t>(text.size()));
  }
};

// The parameter is the font index.
class AlignedWord : public TextRenderTest, public ::testing::WithParamInterface<int> {};

TEST_P(AlignedWord, InkLandsWhereTheAlignmentPlacesTheRunMeasurement) {
  const int f = GetParam();
  const std::string_view word = "Hexagon";
  for (int horizontal = 0; horizontal <= 2; ++horizontal) {
    for (int vertical = 0; vertical <= 2; ++vertical) {
      SCOPED_TRACE(::testing::Message() << "alignment " << horizontal << ", " << vertical);
      new_frame();
      vglIndexFonti(f);
      vglSetTextAlignment(horizontal, vertical);
      write(384.0f, 200.0f, word);
      const vgl_run_size run = run_of(f, word);
      // For example, with a run 60 pixels wide and horizontal code 2, pen_x is 384 - 60 = 324, so
      // the run ends on the anchor at 384.
      const float pen_x = 384.0f - 0.5f * static_cast<float>(horizontal) * run.width;
      const float baseline = 200.0f - 0.5f * static_cast<float>(vertical) * run.height;
      const InkBox box = ink();
      ASSERT_FALSE(box.empty());
      // The left edge is the pen plus the bearing of the first letter; right and top are compared
      // one past the last lit pixel because InkBox edges are inclusive. The bottom is not checked,
      // since "g" reaches below the baseline.
      EXPECT_NEAR(static_cast<float>(box.left), pen_x + left_bearing(f, 'H'), kTolerance) << box;
      EXPECT_NEAR(static_cast<float>(box.right + 1), pen_x + run.width, kTolerance) << box;
      EXPECT_NEAR(static_cast<float>(box.top + 1), baseline + run.height, kTolerance) << box;
      EXPECT_TRUE(errors().empty());
    }
  }
}

// Range's end is exclusive, so fonts 0 to 5 run.
INSTANTIATE_TEST_SUITE_P(ShippedFonts, AlignedWord, ::testing::Range(0, 6));

TEST_F(TextRenderTest, WordKeepsItsPixelSizeUnderScalingAndFollowsTranslationAndRotation) {
  const std::string_view word = "Tag";  // with a descender
  vglIndexFonti(3);
  // The unscaled, unrotated picture at pen (100, 100) is the reference for the two transformed
  // draws.
  write(100.0f, 100.0f, word);
  const InkBox plain = ink();
  ASSERT_FALSE(plain.empty());

  new_frame();
  vglIndexFonti(3);
  vglTranslatef(300.0f, 100.0f);
  // Scaling by 2 and 3 must not grow the glyphs: width and height match the plain word, and the
  // offsets from the pens (300 versus 100) match.
  vglScalef(2.0f, 3.0f);
  write(0.0f, 0.0f, word);
  const InkBox scaled = ink();
  EXPECT_NEAR(scaled.width(), plain.width(), kTolerance) << scaled;
  EXPECT_NEAR(scaled.height(), plain.height(), kTolerance) << scaled;
  EXPECT_NEAR(scaled.left - 300, plain.left - 100, kTolerance) << scaled;
  EXPECT_NEAR(scaled.bottom - 100, plain.bottom - 100, kTolerance) << scaled;

  // Turned by 90 degrees about the pen at (600, 100): the text runs upwards, its top to the left.
  new_frame();
  vglIndexFonti(3);
  vglTranslatef(600.0f, 100.0f);
  // A rotation by 90 degrees maps an offset (dx, dy) from the pen to (-dy, dx): the plain top
  // offset becomes the left edge at 600 minus it, and the plain left offset becomes the bottom
  // offset; the scaling of 2 is again ignored.
  vglRotatef(90.0f);
  vglScalef(2.0f, 2.0f);
  write(0.0f, 0.0f, word);
  const InkBox turned = ink();
  EXPECT_NEAR(turned.left, 600 - (plain.top + 1 - 100), kTolerance) << turned;
  EXPECT_NEAR(turned.right + 1, 600 - (plain.bottom - 100), kTolerance) << turned;
  EXPECT_NEAR(turned.bottom, 100 + (plain.left - 100), kTolerance) << turned;
  EXPECT_NEAR(turned.top + 1, 100 + (plain.right + 1 - 100), kTolerance) << turned;
}

// A tall "I" of the largest font, white on grey: its stem is several pixels wide.
class HaloTest : public TextRenderTest {
 protected:
  // The 0.5 clear is expected to read back as 128 per channel; SetUp asserts this at pixel (10,
  // 10) before any test relies on it.
  static constexpr float kGrey = 0.5f;
  static constexpr std::uint8_t kBackground = 128;
  // Only red is read: the white glyph, the grey background and a black halo all have equal
  // channels.
  static bool not_background(Rgba c) { return c.r != kBackground; }
  static bool darker_than_background(Rgba c) { return c.r < kBackground; }

  // Each call starts a fresh frame so that halo and font line width from an earlier draw don't
  // persist.
  void draw_i(bool halo, std::int32_t font_line_width) {
    new_frame(kGrey);
    vglIndexFonti(5);
    vglIndexFontLineWidthi(font_line_width);
    if (halo) {
      vglEnable(VGL_LINE_HALO);
    }
    write(100.0f, 100.0f, "I");
  }

  // Draws the plain "I" once to set plain_, the box that every halo test measures against.
  void SetUp() override {
    TextRenderTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    draw_i(false, 0);
    ASSERT_EQ(read_pixel(10, 10).r, kBackground);
    plain_ = ink(not_background);
    // More than four columns so that the stem has an inner column at stem_centre distinct from its
    // edges.
    ASSERT_GT(plain_.width(), 4) << plain_;
    // Any pixel darker than the grey inside the plain box must therefore come from a halo pass in
    // the tests.
    ASSERT_EQ(glyph_pixels().count_if(darker_than_background), 0u) << "white over grey never darkens";
  }

  PixelRegion glyph_pixels() {
    return read_region(plain_.left, plain_.bottom, plain_.width(), plain_.height());
  }
  int middle_row() const { return (plain_.bottom + plain_.top) / 2; }
  int stem_centre() const { return (plain_.left + plain_.right) / 2; }

  // Darkest red level of the middle row from x0 to x1 inclusive.
  int darkest(int x0, int x1) {
    // Starts at the brightest level so that any read pixel can only lower it.
    int level = 255;
    for (Rgba c : read_region(x0, middle_row(), x1 - x0 + 1, 1).pixels)
      level = std::min<int>(level, c.r);
    return level;
  }

  // Whether the columns just left and right of the plain glyph are still background.
  bool outside_untouched() {
    // One column left and one right of the plain box, each one row taller at top and bottom.
    for (int x : {plain_.left - 1, plain_.right + 1}) {
      for (Rgba c : read_region(x, plain_.bottom - 1, 1, plain_.height() + 2).pixels) {
        if (c.r != kBackground)
          return false;
      }
    }
    return true;
  }

  // Counts only glEnable calls whose first argument is GL_ALPHA_TEST.
  static std::size_t alpha_tests(const GlRecorder& recorder) {
    std::size_t count = 0;
    for (const GlCall& call : recorder.calls_named("glEnable")) {
      count += call.number(0) == GL_ALPHA_TEST ? 1 : 0;
    }
    return count;
  }

  InkBox plain_;
};

TEST_F(HaloTest, FontLineWidthIndexTwoDrawsTheGrownImageInBlackAroundTheGlyph) {
  // Made before the draw, so only this draw's GL calls are recorded.
  GlRecorder recorder;
  draw_i(true, 2);
  // Each half of the middle row, from just outside an edge to the stem centre, must reach below
  // 64.
  EXPECT_LT(darkest(plain_.left - 1, stem_centre()), 64) << "black on the left";
  EXPECT_LT(darkest(stem_centre(), plain_.right + 1), 64) << "black on the right";
  EXPECT_FALSE(outside_untouched()) << "the grown image reaches beyond the plain glyph";
  EXPECT_EQ(read_pixel(stem_centre(), middle_row()), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(recorder.count("glDrawArrays"), 2u) << "halo quad, then the glyph quad";
  EXPECT_EQ(alpha_tests(recorder), 0u) << "the glyph is blended over its halo";
}

// Indices 0, 1, 3 and 7 take the other path: a black plain-image pass that stays inside the plain
// box, then the glyph with one alpha test enabled.
TEST_F(HaloTest, OtherIndicesDrawThePlainImageInBlackAndTheGlyphWithAlphaComparison) {
  for (std::int32_t index : {0, 1, 3, 7}) {
    SCOPED_TRACE(index);
    GlRecorder recorder;
    draw_i(true, index);
    // Unlike index 2, nothing outside the plain box changes.
    EXPECT_TRUE(outside_untouched());
    EXPECT_GT(glyph_pixels().count_if(darker_than_background), 0u) << "the black edge of the halo pass shows";
    EXPECT_EQ(read_pixel(stem_centre(), middle_row()), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(recorder.count("glDrawArrays"), 2u);
    EXPECT_EQ(alpha_tests(recorder), 1u);
  }
}

TEST_F(TextRenderTest, DefaultFontDrawsAnEmptyBoxForEveryCharacterSolidEvenWhenStippled) {
  vglIndexFonti(6);  // no such font: the default stroke font
  EXPECT_EQ(errors(), (std::vector<vgl_error_entry>{{VGL_ERR_INDEX_FONT, 6}}));
  // Dashed lines would break the box sides; the rows 102 to 109 checked below must all be lit.
  vglIndexLineStipplei(1);  // dashed
  ASSERT_EQ(state().appearance.stipple_active, 1);
  // Lines of the caller's table would fill the boxes: text uses the font line widths.
  static constexpr std::array<vgl_line_width, 1> wide = {{{14.0f, 14.0f, 15.0f}}};
  vglLineWidthPointerf(wide.data(), wide.size());
  write(100.0f, 100.0f, "A~\xE9");
  EXPECT_EQ(state().appearance.stipple_active, 1) << "the stipple is back for the next lines";

  // The boxes come from the font returned for VGL_NO_FONT; glyph 0's advance times the x scale is
  // the step between boxes.
  const vgl_font& box_font = *vex_get_font(VGL_NO_FONT);
  const float advance = vgl_font_glyph(&box_font, 0)->advance * scale().x;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // For the third character (i = 2), the pen is 100 plus two advances.
    const float pen = 100.0f + static_cast<float>(i) * advance;
    const int left_edge = static_cast<int>(pen + 0.368f * scale().x);
    const int right_edge = static_cast<int>(pen + 6.983f * scale().x);
    for (int y = 102; y <= 109; ++y) {
      EXPECT_TRUE(lit(read_pixel(left_edge, y))) << "left side, solid, at y " << y;
      EXPECT_TRUE(lit(read_pixel(right_edge, y))) << "right side at y " << y;
    }
    EXPECT_TRUE(lit(read_pixel(left_edge + 3, 111))) << "top";
    EXPECT_FALSE(lit(read_pixel(left_edge + 3, 106))) << "empty inside";
  }
  // Three characters give three boxes; the spot where a fourth would begin stays dark.
  EXPECT_FALSE(lit(read_pixel(static_cast<int>(100.0f + 3.0f * advance + 3.0f), 106))) << "no fourth box";
}

TEST_F(TextRenderTest, CodeWithoutGlyphDrawsTheMissingCharacterGlyph) {
  vglIndexFonti(2);
  // The 0 ends the text, so only the one unmapped code is drawn.
  const std::array<std::int32_t, 2> unmapped = {0x4E00, 0};
  vgluWriteTextUnicode(200.0f, 200.0f, unmapped.data(), 2);
  // Glyph 0 of font 2 is taken as the missing-character glyph; the ink must match its image size
  // and offset scaled to the panel.
  const vgl_glyph_image& missing = vgl_glyph_images(vgl_font_glyph(&font(2), 0))[0];
  const InkBox box = ink();
  ASSERT_FALSE(box.empty());
  EXPECT_NEAR(box.width(), missing.pixel_width * scale().x, kTolerance) << box;
  EXPECT_NEAR(box.height(), missing.pixel_height * scale().y, kTolerance) << box;
  EXPECT_NEAR(box.left, 200.0f + missing.x_offset * scale().x, kTolerance) << box;
}

// Brightest pixel of the ink on the black panel (red channel of the white text).
int brightest(const PixelRegion& region) {
  // Starts at 0, so a region without ink returns 0.
  int best = 0;
  for (Rgba p : region.pixels) {
    best = std::max<int>(best, p.r);
  }
  return best;
}

// One alignment to compare against left/bottom alignment; multiline selects the two-line call.
struct SnapCase {
  const char* name;
  std::int32_t horizontal;
  std::int32_t vertical;
  bool multiline;
};

// Bitmap runs start on whole pixels however they are aligned, so their glyphs are sampled
// texel for pixel: a centred or middle-aligned word in the smallest font has stems as bright
// as the same word left-aligned, instead of stems smeared over two columns or rows.
TEST_F(TextRenderTest, AlignedBitmapRunsStartOnWholePixels) {
  const std::string_view word = "Hill";
  const vgl_run_size run = run_of(0, word);
  // The word's half width and half height are off the pixel grid, so centring and middle
  // alignment would put the run between pixels.
  ASSERT_GT(std::fabs(0.5f * run.width - std::round(0.5f * run.width)), 0.2f) << run.width;
  ASSERT_GT(std::fabs(0.5f * run.height - std::round(0.5f * run.height)), 0.2f) << run.height;
  // Draws at (300, 200) and returns the brightest red level in the 200 by 100 region around that
  // anchor.
  const auto brightest_of = [&](std::int32_t horizontal, std::int32_t vertical, bool multiline) {
    new_frame();
    vglIndexFonti(0);
    vglSetTextAlignment(horizontal, vertical);
    if (multiline) {
      const std::string text = std::string(word) + "\r\n" + std::string(word);
      vgluWriteTextMultiline(300.0f, 200.0f, text.data(), static_cast<std::int32_t>(text.size()));
    } else {
      write(300.0f, 200.0f, word);
    }
    return brightest(read_region(200, 150, 200, 100));
  };
  const int left = brightest_of(VGL_ALIGN_LEFT, VGL_ALIGN_BOTTOM, false);
  // Makes sure the baseline for comparison is solid, so that a smeared stem would show as a
  // clearly lower level.
  ASSERT_GT(left, 200) << "left-aligned stems are solid";
  constexpr std::array<SnapCase, 5> cases = {{
      {"centred", VGL_ALIGN_CENTER, VGL_ALIGN_BOTTOM, false},
      {"middle", VGL_ALIGN_LEFT, VGL_ALIGN_MIDDLE, false},
      {"centred and middle", VGL_ALIGN_CENTER, VGL_ALIGN_MIDDLE, false},
      {"right", VGL_ALIGN_RIGHT, VGL_ALIGN_TOP, false},
      {"multi-line centred", VGL_ALIGN_CENTER, VGL_ALIGN_MIDDLE, true},
  }};
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Within 2% of the left-aligned level: with left at 250, 245 to 255 pass.
    EXPECT_NEAR(brightest_of(c.horizontal, c.vertical, c.multiline), left, 0.02 * left);
  }
  // Under a scaling the run is not moved: the rounding applies to unscaled, unrotated text.
  new_frame();
  vglIndexFonti(0);
  // Under a scaling of 1.5 only drawing is checked, not stem brightness.
  vglScalef(1.5f, 1.5f);
  vglSetTextAlignment(VGL_ALIGN_CENTER, VGL_ALIGN_MIDDLE);
  write(200.0f, 133.0f, word);
  EXPECT_FALSE(ink().empty());
}

TEST_F(TextRenderTest, TranslucentTextColourMakesBitmapTextTranslucent) {
  // Entry 0 is white at half alpha and entry 1 is opaque white.
  static constexpr std::array<vgl_color, 2> colours = {{{1.0f, 1.0f, 1.0f, 0.5f}, {1.0f, 1.0f, 1.0f, 1.0f}}};
  vglColorPointerf(colours.data(), colours.size());
  vglIndexFonti(5);
  write(100.0f, 100.0f, "I");
  const InkBox opaque = ink();
  const Rgba opaque_stem = read_pixel((opaque.left + opaque.right) / 2, (opaque.bottom + opaque.top) / 2);
  new_frame();
  vglIndexFonti(5);
  // Entry 0 is selected explicitly for the second draw; at alpha 0.5 over black, red is expected
  // near 128.
  vglIndexColori(0);
  write(100.0f, 100.0f, "I");
  const Rgba translucent_stem =
      read_pixel((opaque.left + opaque.right) / 2, (opaque.bottom + opaque.top) / 2);
  EXPECT_EQ(opaque_stem.r, 255);
  EXPECT_NEAR(translucent_stem.r, 128, 2) << "half of the white over black";
  // The flag is 0 again after the call, so later non-text drawing is not modulated.
  EXPECT_EQ(state().appearance.texture_modulate, 0) << "modulation only for the glyph quads";
}

// Multi-line text in font 2, right-aligned at x 400 with its last line on y 100.
class MultilineTest : public TextRenderTest {
 protected:
  static constexpr float kAnchorX = 400.0f;
  static constexpr float kAnchorY = 100.0f;

  void write_multiline(std::string_view text) {
    vglIndexFonti(2);
    vglSetTextAlignment(VGL_ALIGN_RIGHT, VGL_ALIGN_BOTTOM);
    vgluWriteTextMultiline(kAnchorX, kAnchorY, text.data(), static_cast<std::int32_t>(text.size()));
  }

  // The baseline-to-baseline distance: text height plus line gap at the y scale.
  float pitch(std::string_view text) {
    const auto codes = codes_of(text);
    return vgl_measure_height(font(2), codes, scale().y) + vgl_measure_line_gap(font(2), codes, scale().y);
  }

  // Ink of the lower half of the line whose baseline lies `lines_up` pitches above the anchor
  // (capitals only, no descenders).
  InkBox line_ink(int lines_up, float line_pitch) {
    // For a pitch of 20 and lines_up 2, the baseline is row 140 and the probe covers rows 139 to
    // 148.
    const int baseline = static_cast<int>(kAnchorY + static_cast<float>(lines_up) * line_pitch);
    return ink_in(0, baseline - 1, 768, static_cast<int>(line_pitch / 2.0f));
  }
};

TEST_F(MultilineTest, CarriageReturnLineFeedPairsAlignEveryLine) {
  const std::string_view text = "AB\r\nCD\r\nE";
  write_multiline(text);
  EXPECT_TRUE(errors().empty());
  // The two CR LF pairs are counted as two line feeds, giving three lines.
  EXPECT_EQ(state().text.line_feed_count, 2);
  const float p = pitch(text);
  for (int line = 0; line < 3; ++line) {
    SCOPED_TRACE(line);
    const InkBox box = line_ink(line, p);
    ASSERT_FALSE(box.empty());
    EXPECT_NEAR(box.right + 1, kAnchorX, kTolerance) << box;
  }
  // A fourth line up has no ink: nothing was drawn above the three lines.
  EXPECT_TRUE(line_ink(3, p).empty());
}

TEST_F(MultilineTest, LoneLineFeedsContinueToTheRightOneLineLower) {
  const std::string_view text = "AB\nCD";
  write_multiline(text);
  const float p = pitch(text);
  const InkBox upper = line_ink(1, p);
  const InkBox lower = line_ink(0, p);
  ASSERT_FALSE(upper.empty());
  ASSERT_FALSE(lower.empty());
  EXPECT_NEAR(lower.right + 1, kAnchorX, kTolerance) << "the whole text is right-aligned";
  // The lone line feed keeps one run: it is right-aligned as "ABCD" measured as a whole, then "CD"
  // starts one line lower after the advance of "AB".
  const float start = kAnchorX - vgl_measure_width(font(2), codes_of("ABCD"), scale().x, true);
  EXPECT_NEAR(lower.left, start + advance_of(2, "AB") + left_bearing(2, 'C'), kTolerance) << lower;
  EXPECT_NEAR(upper.left, start + left_bearing(2, 'A'), kTolerance) << upper;
}

TEST_F(MultilineTest, SingleLineIsAlignedLikeSingleLineText) {
  vglIndexFonti(2);
  vglSetTextAlignment(VGL_ALIGN_CENTER, VGL_ALIGN_MIDDLE);
  write(300.0f, 150.0f, "Mid");
  const InkBox single = ink();
  new_frame();
  vglIndexFonti(2);
  vglSetTextAlignment(VGL_ALIGN_CENTER, VGL_ALIGN_MIDDLE);
  vgluWriteTextMultiline(300.0f, 150.0f, "Mid", 3);
  const InkBox multi = ink();
  // Without a line break, the multi-line call must put every edge on the same pixel as the
  // single-line call.
  EXPECT_EQ(multi.left, single.left);
  EXPECT_EQ(multi.right, single.right);
  EXPECT_EQ(multi.top, single.top);
  EXPECT_EQ(multi.bottom, single.bottom);
}

// Text areas in font 1 whose top-left corner is (100, 300), left/top aligned.
class TextAreaTest : public TextRenderTest {
 protected:
  // The area runs from corner (100, 300) to (100 + width, 100), so 300 is its top.
  void write_area(float width, std::string_view text) {
    vglIndexFonti(1);
    vglSetTextAlignment(VGL_ALIGN_LEFT, VGL_ALIGN_TOP);
    vgluWriteTextArea(100.0f, 300.0f, 100.0f + width, 100.0f, text.data(),
                      static_cast<std::int32_t>(text.size()));
  }

  float pitch(std::string_view text) {
    const auto codes = codes_of(text);
    return vgl_measure_height(font(1), codes, scale().y) + vgl_measure_line_gap(font(1), codes, scale().y);
  }

  // Ink of the lower half of line `n` (0 = first) of a left/top aligned area (capitals only).
  InkBox line_ink(int n, float line_pitch) {
    const int baseline = static_cast<int>(300.0f - static_cast<float>(n + 1) * line_pitch);
    return ink_in(0, baseline - 1, 768, static_cast<int>(line_pitch / 2.0f));
  }
};

TEST_F(TextAreaTest, TooNarrowForTwoWordsBreaksAfterTheSpace) {
  const std::string_view text = "AB CD";
  // The width fits "AB" and a space but not "CD", so the break comes after the space.
  write_area(advance_of(1, "AB C"), text);
  EXPECT_TRUE(errors().empty());
  ASSERT_EQ(state().text.line_count, 2u);
  EXPECT_EQ(state().text.lines[0].code_count, 3) << "the first line holds the word and the space";
  const float p = pitch(text);
  const InkBox first = line_ink(0, p);
  const InkBox second = line_ink(1, p);
  EXPECT_NEAR(first.left, 100.0f + left_bearing(1, 'A'), kTolerance) << first;
  // The first line ends at B's ink: the trailing space adds an advance but no pixels.
  EXPECT_NEAR(first.right + 1, 100.0f + advance_of(1, "A") + vgl_glyph_of(font(1), 'B').width * scale().x,
              kTolerance)
      << first;
  EXPECT_NEAR(second.left, 100.0f + left_bearing(1, 'C'), kTolerance) << second;
  EXPECT_TRUE(line_ink(2, p).empty());
}

TEST_F(TextAreaTest, NarrowerThanOneCharacterDrawsNothing) {
  // Two pixels is narrower than any glyph of font 1.
  write_area(2.0f, "AB CD");
  EXPECT_TRUE(ink().empty());
  EXPECT_TRUE(errors().empty());
  // The test expects the line count to end at 256 while nothing is drawn.
  EXPECT_EQ(state().text.line_count, 256u);
}

TEST_F(TextAreaTest, CarriageReturnLineFeedStartsOneLineAndTwoLineFeedsLeaveAnEmptyOne) {
  struct Case {
    std::string_view text;
    int line_of_second_word;
  };
  for (const Case& c : {Case{"AB\r\nCD", 1}, Case{"AB\n\rCD", 1}, Case{"AB\n\nCD", 2}, Case{"AB\r\rCD", 2}}) {
    SCOPED_TRACE(std::string(c.text));
    new_frame();
    write_area(300.0f, c.text);
    const float p = pitch(c.text);
    EXPECT_FALSE(line_ink(0, p).empty());
    EXPECT_NEAR(line_ink(c.line_of_second_word, p).left, 100.0f + left_bearing(1, 'C'), kTolerance);
    for (int line = 1; line < 4; ++line) {
      if (line != c.line_of_second_word) {
        EXPECT_TRUE(line_ink(line, p).empty()) << line;
      }
    }
  }
}

// One row of the error table: a call, the errors it records and the glyph quads it draws.
struct ErrorCase {
  const char* name;
  std::function<void()> call;
  // The error entries the call must leave, as compared by errors().
  std::vector<vgl_error_entry> errors;
  // Number of GL_QUADS quads drawn, counted from the recorded glDrawArrays calls.
  std::size_t quads;
};

std::string repeated(char c, std::size_t n) { return std::string(n, c); }

// 5000 is over both the 1024-code single-line limit and the 4096-code area limit seen in the
// table.
const std::string kLong = repeated('x', 5000);
const std::vector<std::int32_t> kLongCodes(5000, 'x');

std::vector<ErrorCase> error_cases() {
  // Plain pointers captured by value: kLong and kLongCodes live for the whole program.
  const char* text = kLong.c_str();
  const std::int32_t* codes = kLongCodes.data();
  // Static so that the lambdas can use them without capturing.
  static const std::array<std::int32_t, 4> negative_first = {'a', -5, 'b', 0};
  static const std::array<std::int32_t, 4> negative_after_end = {'a', 'b', 0, -5};
  // Byte calls report the clamped 1024 with their error and unicode calls report the requested
  // 5000; areas are cut at 4096 without an error; a negative code after the terminating 0 is never
  // read.
  return {
      {"empty", [=] { vgluWriteText(10, 10, text, 0); }, {}, 0},
      {"5000 bytes", [=] { vgluWriteText(10, 10, text, 5000); }, {{VGL_ERR_WRITE_TEXT, 1024}}, 1024},
      {"stops at a 0 byte", [] { vgluWriteText(10, 10, "ab\0cd", 5); }, {}, 2},
      {"null string", [] { vgluWriteText(10, 10, nullptr, 3); }, {{VGL_ERR_WRITE_TEXT, 0}}, 0},
      {"negative length", [=] { vgluWriteText(10, 10, text, -1); }, {{VGL_ERR_WRITE_TEXT, 0}}, 0},
      {"5000 codes",
       [=] { vgluWriteTextUnicode(10, 10, codes, 5000); },
       {{VGL_ERR_WRITE_TEXT_UNICODE, 5000}},
       1024},
      {"negative code",
       [] { vgluWriteTextUnicode(10, 10, negative_first.data(), 4); },
       {{VGL_ERR_WRITE_TEXT_UNICODE, 0}},
       0},
      {"negative code after the end",
       [] { vgluWriteTextUnicode(10, 10, negative_after_end.data(), 4); },
       {},
       2},
      {"negative count",
       [=] { vgluWriteTextUnicode(10, 10, codes, -2); },
       {{VGL_ERR_WRITE_TEXT_UNICODE, 0}},
       0},
      {"multi-line 5000 bytes",
       [=] { vgluWriteTextMultiline(10, 390, text, 5000); },
       {{VGL_ERR_WRITE_TEXT_MULTILINE, 1024}},
       1024},
      {"multi-line null",
       [] { vgluWriteTextMultiline(10, 10, nullptr, 1); },
       {{VGL_ERR_WRITE_TEXT_MULTILINE, 0}},
       0},
      {"multi-line 5000 codes",
       [=] { vgluWriteTextMultilineUnicode(10, 390, codes, 5000); },
       {{VGL_ERR_WRITE_TEXT_MULTILINE_UNICODE, 5000}},
       1024},
      {"multi-line negative code",
       [] { vgluWriteTextMultilineUnicode(10, 10, negative_first.data(), 4); },
       {{VGL_ERR_WRITE_TEXT_MULTILINE_UNICODE, 0}},
       0},
      {"area 5000 bytes, silently cut", [=] { vgluWriteTextArea(0, 0, 768, 400, text, 5000); }, {}, 4096},
      {"area null", [] { vgluWriteTextArea(0, 0, 768, 400, nullptr, 1); }, {{VGL_ERR_WRITE_TEXT_AREA, 0}}, 0},
      {"area negative length",
       [=] { vgluWriteTextArea(0, 0, 768, 400, text, -1); },
       {{VGL_ERR_WRITE_TEXT_AREA, 0}},
       0},
      {"area 5000 codes", [=] { vgluWriteTextAreaUnicode(0, 0, 768, 400, codes, 5000); }, {}, 4096},
      {"area negative code",
       [] { vgluWriteTextAreaUnicode(0, 0, 768, 400, negative_first.data(), 4); },
       {{VGL_ERR_WRITE_TEXT_AREA_UNICODE, 0}},
       0},
      {"inside a primitive",
       [] {
         // Inside vglBegin/vglEnd each text call is expected to draw nothing and record no error.
         vglBegin(VGL_LINE_STRIP);
         vgluWriteText(10, 10, "ab", 2);
         vgluWriteTextMultilineUnicode(10, 10, negative_after_end.data(), 2);
         vgluWriteTextArea(0, 0, 768, 400, "ab", 2);
         vglEnd();
       },
       {},
       0},
  };
}

TEST_F(TextRenderTest, ArgumentErrorsAndClampingFollowTheCallsRules) {
  for (const ErrorCase& c : error_cases()) {
    SCOPED_TRACE(c.name);
    new_frame();
    vglIndexFonti(0);
    // Started after new_frame and the font choice, so only the row's own call is counted.
    GlRecorder recorder;
    c.call();
    // Glyph quads: four vertices each in the quads of a run's draws.
    std::size_t quads = 0;
    for (const GlCall& call : recorder.calls_named("glDrawArrays")) {
      // Each GL_QUADS draw adds its vertex count divided by 4 (8 vertices make 2 quads); other
      // modes add nothing.
      quads += call.number(0) == GL_QUADS ? static_cast<std::size_t>(call.number(2)) / 4 : 0;
    }
    EXPECT_EQ(errors(), c.errors);
    EXPECT_EQ(quads, c.quads);
  }
}

// What a text call must leave as it found it.
struct AppearanceState {
  // The pointer itself is compared, so the text call must restore the caller's own table, not a
  // copy.
  const vgl_line_width* line_widths;
  std::uint32_t line_width_count;
  std::int32_t line_width_index;
  std::int32_t colour_index;
  std::uint8_t transparency;
  std::uint8_t halo_mode;
  std::uint8_t stipple_active;
  float vertical_factor;
  std::uint8_t vertical_code;
  // Defaulted, so it compares every field in declaration order.
  bool operator==(const AppearanceState&) const = default;
};

AppearanceState appearance_of(const vgl_statemachine& sm) {
  return {sm.resources.line_widths,     sm.resources.line_width_count, sm.appearance.line_width_index,
          sm.appearance.color_index,    sm.appearance.transparency,    sm.appearance.halo_mode,
          sm.appearance.stipple_active, sm.text.align_factor_y,        sm.text.align_code_y};
}

struct NamedCall {
  const char* name;
  void (*call)();
};

// The lambdas capture nothing, so they convert to plain function pointers.
constexpr std::array<NamedCall, 6> kTextCalls = {{
    {"single line", [] { vgluWriteText(200, 200, "Ab", 2); }},
    {"single line codes",
     [] {
       // The trailing 0 lies outside the count of 2.
       const std::int32_t codes[] = {'A', 'b', 0};
       vgluWriteTextUnicode(200, 200, codes, 2);
     }},
    {"multi-line", [] { vgluWriteTextMultiline(200, 200, "A\r\nb", 4); }},
    {"multi-line codes",
     [] {
       const std::int32_t codes[] = {'A', 10, 'b', 0};
       vgluWriteTextMultilineUnicode(200, 200, codes, 3);
     }},
    {"area", [] { vgluWriteTextArea(100, 100, 300, 300, "Ab cd", 5); }},
    {"area codes",
     [] {
       const std::int32_t codes[] = {'A', ' ', 'b', 0};
       vgluWriteTextAreaUnicode(100, 100, 300, 300, codes, 3);
     }},
}};

TEST_F(TextRenderTest, EveryCallLeavesLineWidthsColourTransparencyHaloAndStippleAsFound) {
  // The caller's own line width table, which every call must leave selected.
  static constexpr std::array<vgl_line_width, 2> widths = {{{1.0f, 1.0f, 3.0f}, {4.0f, 2.0f, 6.0f}}};
  for (const char* font_kind : {"bitmap", "stroke"}) {
    for (const NamedCall& c : kTextCalls) {
      SCOPED_TRACE(::testing::Message() << font_kind << " font, " << c.name);
      new_frame();
      vglLineWidthPointerf(widths.data(), widths.size());
      vglIndexLineWidthi(1);
      vglIndexColori(0);
      vglTransparency8(100);
      vglIndexLineStipplei(2);
      vglEnable(VGL_LINE_HALO);
      vglIndexFontLineWidthi(4);
      vglSetTextAlignment(VGL_ALIGN_CENTER, VGL_ALIGN_MIDDLE);
      // Font 7 is not shipped, so the "stroke" pass uses the default stroke font and records a
      // font index error.
      vglIndexFonti(std::string_view(font_kind) == "bitmap" ? 1 : 7);
      // Clears that font index error, so only errors from the call itself are checked.
      state().errors.count = 0;
      const AppearanceState before = appearance_of(state());
      c.call();
      EXPECT_TRUE(appearance_of(state()) == before);
      EXPECT_TRUE(errors().empty()) << errors().size();
      // Also checks that the call drew something.
      EXPECT_FALSE(ink().empty()) << "the call drew";
    }
  }
}

}  // namespace
}  // namespace harrow::testing
