// Numbers written for real in the headless context: the two parts of a number in two fonts
// and colours, placed as one text on one baseline; the format and argument errors and the
// state the call leaves behind.

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "text_drawing_fixture.h"
#include "vgl/numeric_text.h"

namespace harrow::testing {
namespace {

constexpr float kTolerance = 1.5f;  // pixels: edges of filtered, antialiased ink

// Fields not set here, leading_zeros among them, start at zero.
vglu_float_format format_of(int integral, int fractional, int split, int sign_mode) {
  vglu_float_format f{};
  f.integral_digits = integral;
  f.fractional_digits = fractional;
  f.font_split = split;
  f.sign_mode = sign_mode;
  f.decimal_point = '.';
  return f;
}

class NumericTextTest : public TextDrawingTest {
 protected:
  // Full advances of `text` in font `f`, or with the last character by its ink.
  float width_of(int f, std::string_view text, bool last_ink) {
    // Measures with the fixture's current scale so widths compare with drawn ink.
    return vgl_measure_width(font(f), codes_of(text), scale().x, last_ink);
  }
  float height_of(int f, std::string_view text) {
    return vgl_measure_height(font(f), codes_of(text), scale().y);
  }
};

TEST_F(NumericTextTest, TwoPartsInTwoFontsAndColoursShareOneBaselineForEveryAlignment) {
  // "523." in font 4, red; "45" in font 1, green.
  vglu_float_format format = format_of(3, 2, 1, VGLU_SIGN_NEVER);
  // The first part is measured by full advances because the second follows it; only the second,
  // which ends the text, is taken to the ink of its last glyph.
  const float w1 = width_of(4, "523.", false);
  const float w2 = width_of(1, "45", true);
  const float h1 = height_of(4, "523.");
  // Without clearly different heights, one shared baseline could not be told apart from each part
  // aligning on its own.
  ASSERT_GT(h1, height_of(1, "45") + 6.0f) << "the fonts must differ clearly in height";
  for (int vertical = 0; vertical <= 2; ++vertical) {
    for (int horizontal = 0; horizontal <= 2; ++horizontal) {
      SCOPED_TRACE(::testing::Message() << "alignment " << horizontal << ", " << vertical);
      new_frame();
      vglIndexFonti(4);
      vglIndexColori(kRed);
      vglSetSecondFontAttributes(kGreen, 1, 0);
      vglSetTextAlignment(horizontal, vertical);
      vgluWriteFloat(384.0f, 200.0f, 523.45f, &format);
      EXPECT_TRUE(errors().empty());
      save_picture("number_" + std::to_string(horizontal) + "_" + std::to_string(vertical));
      const InkBox first = ink(reddish);
      const InkBox second = ink(greenish);
      ASSERT_FALSE(first.empty());
      ASSERT_FALSE(second.empty());
      // Each step of the vertical code lowers the baseline by half the first part's height: code 2
      // puts it at 200 − h1, so the top of the first part meets y.
      const float baseline = 200.0f - 0.5f * static_cast<float>(vertical) * h1;
      EXPECT_NEAR(first.bottom, baseline, kTolerance) << first;
      // The second part's ink must end on the same baseline within one pixel.
      EXPECT_NEAR(second.bottom, first.bottom, 1.0f) << second << " against " << first;
      // Left end of the whole number: code 2 makes the number end at 384 and code 1 centres it on
      // 384.
      const float x1 = 384.0f - 0.5f * static_cast<float>(horizontal) * (w1 + w2);
      // Ink boxes give the last lit column, hence the + 1.
      EXPECT_NEAR(second.right + 1, x1 + w1 + w2, kTolerance) << second;
      EXPECT_LT(first.right, second.left) << "the second part follows the first";
      EXPECT_EQ(state().text.align_code_x, horizontal);
      EXPECT_EQ(state().text.align_code_y, vertical);
    }
  }
}

// Each text and appearance setting is moved off its default first, so a reset to defaults could
// not pass for a restore.
TEST_F(NumericTextTest, InvalidFormatIsReportedCorrectedAndWrittenLeavingTheTextStateAsFound) {
  vglIndexFonti(2);
  vglIndexColori(kBlue);
  vglIndexFontLineWidthi(3);
  vglSetTextAlignment(VGL_ALIGN_CENTER, VGL_ALIGN_TOP);
  vglSetSecondFontAttributes(kGreen, 1, 4);
  const vgl_text_state before = state().text;
  const vgl_appearance_state appearance_before = state().appearance;
  const vgl_line_width* widths_before = state().resources.line_widths;

  // This format is rejected: it is corrected in place, reported once with argument 0, and still
  // written.
  vglu_float_format format = format_of(3, 12, 0, VGLU_SIGN_NEVER);
  format.decimal_point = ',';
  vgluWriteFloat(384.0f, 200.0f, 1.5f, &format);

  EXPECT_EQ(errors(), (std::vector<vgl_error_entry>{{VGL_ERR_WRITE_FLOAT, 0}}));
  EXPECT_EQ(format.integral_digits, 9);
  EXPECT_EQ(format.fractional_digits, 9);
  EXPECT_EQ(format.font_split, 0);
  // The corrected format always shows the sign and leading zeros, with nine digits on each side;
  // the comma is kept.
  EXPECT_EQ(format.sign_mode, VGLU_SIGN_ALWAYS);
  EXPECT_EQ(format.leading_zeros, 1);
  EXPECT_EQ(format.decimal_point, ',');
  // Written with the corrected record: "+000000001" in blue, ",500000000" in green.
  const InkBox first = ink(bluish);
  const InkBox second = ink(greenish);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  const float total = width_of(2, "+000000001", false) + width_of(1, ",500000000", true);
  // Centred horizontally, so the number ends half its total width to the right of 384.
  EXPECT_NEAR(second.right + 1, 384.0f + total * 0.5f, kTolerance) << second;

  const vgl_text_state& after = state().text;
  // Each setting the call could touch is compared with the snapshot taken before it.
  EXPECT_EQ(after.selected_font_index, before.selected_font_index);
  EXPECT_EQ(after.text_color_index, before.text_color_index);
  EXPECT_EQ(state().appearance.color_index, appearance_before.color_index);
  EXPECT_EQ(state().appearance.line_width_index, appearance_before.line_width_index);
  EXPECT_EQ(after.font_line_width_index, before.font_line_width_index);
  EXPECT_EQ(after.width_slot_base, before.width_slot_base);
  EXPECT_EQ(after.second_font.font_index, before.second_font.font_index);
  EXPECT_EQ(after.align_code_x, before.align_code_x);
  EXPECT_EQ(after.align_code_y, before.align_code_y);
  EXPECT_EQ(after.align_factor_x, before.align_factor_x);
  EXPECT_EQ(after.align_factor_y, before.align_factor_y);
  // The line-width table pointer is unchanged too.
  EXPECT_EQ(state().resources.line_widths, widths_before);
}

TEST_F(NumericTextTest, ValuesOutOfRangeAndNaNAreWrittenAsZeroInTheDefaultFontWithoutAnError) {
  const float box_advance = vgl_font_glyph(vex_get_font(VGL_NO_FONT), 0)->advance;
  // NaN, infinity and both ±2^31 count as out of range here; each is written as zero and reports
  // no error.
  for (float value : {std::numeric_limits<float>::quiet_NaN(), 2147483648.0f, -2147483648.0f,
                      std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(value);
    new_frame();
    vglIndexFonti(3);
    vglSetSecondFontAttributes(kGreen, 1, 0);
    vglu_float_format format = format_of(2, 1, 0, VGLU_SIGN_ALWAYS);  // "+0" and ".0"
    vgluWriteFloat(100.0f, 100.0f, value, &format);
    EXPECT_TRUE(errors().empty());
    const InkBox boxes = ink();
    ASSERT_FALSE(boxes.empty());
    // Four empty boxes of the default font, the last one ending at its ink.
    EXPECT_NEAR(boxes.width(), (3.0f * box_advance + 6.983f - 0.368f) * scale().x, 4.0f) << boxes;
    // The font choices made before the call survive it.
    EXPECT_EQ(state().text.selected_font_index, 3);
    EXPECT_EQ(state().text.second_font.font_index, 1);
  }
}

TEST_F(NumericTextTest, NullFormatIsAnErrorAndTextInsideAPrimitiveIsNotDrawn) {
  // A null format is reported with argument 0 and draws nothing.
  vgluWriteFloat(100.0f, 100.0f, 1.0f, nullptr);
  EXPECT_EQ(errors(), (std::vector<vgl_error_entry>{{VGL_ERR_WRITE_FLOAT, 0}}));
  EXPECT_TRUE(ink().empty());

  new_frame();
  vglu_float_format format = format_of(2, 1, 2, VGLU_SIGN_ALWAYS);
  // Inside vglBegin and vglEnd the call neither draws nor reports an error.
  vglBegin(VGL_LINE_STRIP);
  vgluWriteFloat(100.0f, 100.0f, 1.0f, &format);
  vglEnd();
  EXPECT_TRUE(errors().empty());
  EXPECT_TRUE(ink().empty());
}

TEST_F(NumericTextTest, SecondPartAloneIsWrittenWithTheSecondFontAttributes) {
  vglIndexFonti(4);
  vglIndexColori(kRed);
  vglSetSecondFontAttributes(kGreen, 1, 0);
  vglu_float_format format = format_of(2, 0, -2, VGLU_SIGN_NEVER);  // "" and "42"
  vgluWriteFloat(100.0f, 100.0f, 42.0f, &format);
  EXPECT_TRUE(errors().empty());
  // With nothing in the first part, no red ink may appear at all.
  EXPECT_TRUE(ink(reddish).empty());
  const InkBox second = ink(greenish);
  ASSERT_FALSE(second.empty());
  // Left-aligned at 100, the second part ends at the ink of its last glyph.
  EXPECT_NEAR(second.right + 1, 100.0f + width_of(1, "42", true), kTolerance) << second;
  // The first font and colour stay selected afterwards.
  EXPECT_EQ(state().text.text_color_index, kRed);
  EXPECT_EQ(state().text.selected_font_index, 4);
}

}  // namespace
}  // namespace harrow::testing
