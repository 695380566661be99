// Rich text drawn for real in the headless context: markup that changes colour, background,
// frame, underline, bold and repeats a stretch; lines; texts cut in the middle of a command;
// the error rules and the state the call leaves behind.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "harrow/testing/gl_recorder.h"
#include "text_drawing_fixture.h"
#include "vgl/rich_text.h"

namespace harrow::testing {
namespace {

constexpr float kTolerance = 1.5f;  // pixels: edges of filtered, antialiased ink
const std::string kEsc = "\x1b";

// The markup as a caller writes it.
std::string colour(char c) { return kEsc + "A" + c; }
std::string background(char c) { return kEsc + "B" + c; }
std::string cmd(char c) { return kEsc + c; }

class RichTextTest : public TextDrawingTest {
 protected:
  static void write_rich(float x, float y, std::string_view text) {
    vgluWriteRichText(x, y, text.data(), static_cast<std::int32_t>(text.size()));
  }
  static void write_plain(float x, float y, std::string_view text) {
    vgluWriteText(x, y, text.data(), static_cast<std::int32_t>(text.size()));
  }
  float advance_of(int f, std::string_view text) {
    return vgl_measure_width(font(f), codes_of(text), scale().x, false);
  }
  const vgl_glyph& glyph(int f, char c) { return vgl_glyph_of(font(f), static_cast<std::uint8_t>(c)); }

  // Ink of `draw` on a fresh frame in font `f` with the given alignment.
  template <typename Draw>
  InkBox ink_of(int f, int horizontal, int vertical, Draw&& draw, bool (*is_ink)(Rgba) = lit) {
    new_frame();
    vglIndexFonti(f);
    vglSetTextAlignment(horizontal, vertical);
    draw();
    return ink(is_ink);
  }
};

void expect_same_box(const InkBox& got, const InkBox& want) {
  ASSERT_FALSE(want.empty());
  EXPECT_NEAR(got.left, want.left, 1) << got << " against " << want;
  EXPECT_NEAR(got.right, want.right, 1) << got << " against " << want;
  EXPECT_NEAR(got.bottom, want.bottom, 1) << got << " against " << want;
  EXPECT_NEAR(got.top, want.top, 1) << got << " against " << want;
}

TEST_F(RichTextTest, WithoutMarkupItDrawsLikePlainTextForEveryAlignment) {
  for (int horizontal = 0; horizontal <= 2; ++horizontal) {
    for (int vertical = 0; vertical <= 2; ++vertical) {
      SCOPED_TRACE(::testing::Message() << "alignment " << horizontal << ", " << vertical);
      const InkBox plain = ink_of(3, horizontal, vertical, [] { write_plain(384.0f, 200.0f, "Rate 12"); });
      const InkBox rich = ink_of(3, horizontal, vertical, [] { write_rich(384.0f, 200.0f, "Rate 12"); });
      expect_same_box(rich, plain);
      EXPECT_TRUE(errors().empty());
    }
  }
}

TEST_F(RichTextTest, LinesMoveDownOnePitchAndLoneLineFeedsContinueToTheRight) {
  // Carriage returns place the block (the last line on y); line feeds only move down.
  const float pitch = vgl_measure_height(font(2), codes_of("ABCDE"), scale().y) +
                      vgl_measure_line_gap(font(2), codes_of("ABCDE"), scale().y);
  struct Case {
    std::string_view text;
    int lone_line_feeds;
  };
  for (const Case& c : {Case{"AB\r\nCD\r\nE", 0}, Case{"AB\nCD", 1}, Case{"A\r\nB\nC", 1}}) {
    SCOPED_TRACE(c.text);
    InkBox plain =
        ink_of(2, 0, 0, [&] { vgluWriteTextMultiline(100.0f, 100.0f, c.text.data(), c.text.size()); });
    const int shift = static_cast<int>(std::lround(pitch * static_cast<float>(c.lone_line_feeds)));
    plain.bottom -= shift;
    plain.top -= shift;
    const InkBox rich = ink_of(2, 0, 0, [&] { write_rich(100.0f, 100.0f, c.text); });
    expect_same_box(rich, plain);
  }
}

TEST_F(RichTextTest, RepeatColourFrameUnderlineBoldAndBackgroundInOneString) {
  constexpr int kFont = 3;
  constexpr float kX = 40.0f;
  constexpr float kY = 200.0f;
  // Red "x" then "ab" three times; white "oo" framed; apostrophes underlined; a bold "l";
  // a blue "I" on green. Colour 0 is written with the escaped encoding.
  const std::string text = colour('\\') + "u0000x" + cmd('P') + "\x02" + "ab" + cmd('Q') + colour('\x03') +
                           cmd('N') + "oo" + cmd('O') + cmd('H') + "''" + cmd('I') + cmd('J') + "l" +
                           cmd('K') + colour('\x02') + background('\x01') + "I";
  new_frame();
  vglIndexFonti(kFont);
  write_rich(kX, kY, text);
  save_picture("rich_text");
  EXPECT_TRUE(errors().empty());

  // The repeat: red ink exactly as wide as the plain "xababab".
  const InkBox red = ink(reddish);
  const InkBox plain_red = ink_of(kFont, 0, 0, [&] {
    vglIndexColori(kRed);
    write_plain(kX, kY, "xababab");
  });
  expect_same_box(red, plain_red);

  new_frame();
  vglIndexFonti(kFont);
  write_rich(kX, kY, text);
  const float sy = scale().y;
  const float h =
      std::max({glyph(kFont, 'x').height, glyph(kFont, 'l').height, glyph(kFont, 'I').height}) * sy;
  const float depth = glyph(kFont, 'I').line_gap * sy;
  const float top = kY + 2.0f * sy + h;
  const float frame_left = kX + advance_of(kFont, "xababab");
  const float frame_right = frame_left + advance_of(kFont, "oo");
  const float underline_left = frame_right;
  const float underline_right = underline_left + advance_of(kFont, "''");

  // Frame: top and bottom lines over the two characters, edges at their ends, nothing inside.
  const auto row_lit = [&](float y, float x0, float x1) {
    for (int x = static_cast<int>(x0) + 2; x < static_cast<int>(x1) - 1; ++x) {
      if (!lit(read_pixel(x, static_cast<int>(y)))) {
        return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(row_lit(top, frame_left, frame_right)) << "top line";
  EXPECT_TRUE(row_lit(kY - depth, frame_left, frame_right)) << "bottom line";
  EXPECT_TRUE(lit(read_pixel(static_cast<int>(frame_left), static_cast<int>(top) - 2))) << "left edge";
  EXPECT_TRUE(lit(read_pixel(static_cast<int>(frame_right), static_cast<int>(top) - 2))) << "right edge";
  EXPECT_FALSE(
      lit(read_pixel(static_cast<int>(frame_left + advance_of(kFont, "o")), static_cast<int>(top) - 2)))
      << "no edge between the framed characters";
  EXPECT_FALSE(row_lit(top, frame_right + 2, underline_right)) << "the frame ends with the framed stretch";

  // Underline on the baseline under the apostrophes, whose own ink is far above it.
  EXPECT_TRUE(row_lit(kY, underline_left, underline_right)) << "underline";

  // Background: a green box from the bottom line's depth to the top line, one advance wide,
  // with the blue glyph on it.
  const InkBox green = ink(greenish);
  ASSERT_FALSE(green.empty());
  const float i_left = underline_right + advance_of(kFont, "l");
  EXPECT_NEAR(green.left, i_left, kTolerance) << green;
  EXPECT_NEAR(green.right + 1, i_left + advance_of(kFont, "I"), kTolerance) << green;
  EXPECT_NEAR(green.bottom, kY - depth, kTolerance) << green;
  EXPECT_NEAR(green.top + 1, top, kTolerance) << green;
  const InkBox blue = ink(bluish);
  ASSERT_FALSE(blue.empty());
  EXPECT_GE(blue.left, green.left);
  EXPECT_LE(blue.right, green.right);
}

TEST_F(RichTextTest, BoldDrawsEveryGlyphFiveTimes) {
  for (const auto& [text, quads] : std::vector<std::pair<std::string, std::size_t>>{
           {"ab", 2}, {cmd('J') + "ab", 10}, {cmd('J') + "a" + cmd('K') + "b", 6}}) {
    SCOPED_TRACE(text);
    new_frame();
    vglIndexFonti(2);
    GlRecorder recorder;
    write_rich(100.0f, 100.0f, text);
    // Glyphs of one colour are drawn together: count the quads of the draws.
    double drawn = 0.0;
    for (const GlCall& draw : recorder.calls_named("glDrawArrays")) {
      EXPECT_EQ(draw.number(0), GL_QUADS);
      drawn += draw.number(2) / 4.0;
    }
    EXPECT_EQ(drawn, static_cast<double>(quads));
  }
}

TEST_F(RichTextTest, TwentyCarriageReturnsFromARepeatStepDownTwentyLines) {
  // "a", then 20 times a carriage return and "b" (the stretch and 19 repeats): 21 lines,
  // right-aligned on x 600.
  const std::string text = "a" + cmd('P') + "\x13" + "\rb" + cmd('Q');
  new_frame();
  vglIndexFonti(0);
  vglSetTextAlignment(VGL_ALIGN_RIGHT, VGL_ALIGN_BOTTOM);
  write_rich(600.0f, 20.0f, text);
  EXPECT_TRUE(errors().empty());
  const float pitch = (glyph(0, 'b').height + glyph(0, 'b').line_gap) * scale().y;
  const InkBox box = ink();
  ASSERT_FALSE(box.empty());
  EXPECT_NEAR(box.bottom, 20.0f, kTolerance) << box << ": the last line sits on y";
  EXPECT_NEAR(box.top + 1, 20.0f + 20.0f * pitch + glyph(0, 'a').height * scale().y, 2.0f) << box;
  EXPECT_NEAR(box.right + 1, 600.0f, kTolerance) << box << ": lines beyond the sixteenth stay aligned";
  EXPECT_GT(box.left, 600 - 3 * static_cast<int>(advance_of(0, "b")));
}

TEST_F(RichTextTest, CommandsCutByTheEndOfTheTextAreDropped) {
  const InkBox plain = ink_of(2, 0, 0, [] { write_plain(100.0f, 100.0f, "ab"); });
  const std::vector<std::string> cut = {"ab" + kEsc, "ab" + colour('\0').substr(0, 2), "ab" + cmd('P'),
                                        "ab" + kEsc + "@"};
  for (const std::string& text : cut) {
    SCOPED_TRACE(text.size());
    // Exactly as many bytes as the text, no terminating 0 behind them.
    auto bytes = std::make_unique<char[]>(text.size());
    std::memcpy(bytes.get(), text.data(), text.size());
    const InkBox exact =
        ink_of(2, 0, 0, [&] { vgluWriteRichText(100.0f, 100.0f, bytes.get(), text.size()); });
    expect_same_box(exact, plain);
    // A 0-terminated text with a longer claimed length ends at its 0, even after a command.
    const InkBox terminated = ink_of(2, 0, 0, [&] { vgluWriteRichText(100.0f, 100.0f, text.c_str(), 900); });
    expect_same_box(terminated, plain);
    EXPECT_TRUE(errors().empty());
  }
  // A 0 byte as a colour argument ends the text too; the escaped encoding gives colour 0.
  const std::string zero_argument = "ab" + colour('\0') + "cd";
  const InkBox at_zero =
      ink_of(2, 0, 0, [&] { vgluWriteRichText(100.0f, 100.0f, zero_argument.data(), zero_argument.size()); });
  expect_same_box(at_zero, plain);
}

TEST_F(RichTextTest, InverseVideoSwapsForegroundAndBackground) {
  const auto cyan = [](Rgba c) { return c.g > 200 && c.b > 200 && c.r < 60; };
  struct Case {
    const char* name;
    std::string text;
    bool (*box)(Rgba);
    bool (*glyph)(Rgba);
  };
  const std::vector<Case> cases = {
      // No background: the red foreground becomes the box, the glyph takes its inverse.
      {"without background", "", reddish, cyan},
      // A green background: swapped, the box is red and the glyph green.
      {"with background", background('\x01'), reddish, greenish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    new_frame();
    vglIndexFonti(5);
    vglIndexColori(kRed);
    write_rich(100.0f, 100.0f, c.text + cmd('D') + "I" + cmd('E'));
    const InkBox box = ink(c.box);
    const InkBox glyph_ink = ink(c.glyph);
    ASSERT_FALSE(box.empty());
    ASSERT_FALSE(glyph_ink.empty());
    EXPECT_GE(glyph_ink.left, box.left);
    EXPECT_LE(glyph_ink.right, box.right);
    EXPECT_EQ(state().appearance.inverse_video, 0);
  }
}

TEST_F(RichTextTest, ErrorsAndTheStateLeftBehind) {
  vgluWriteRichText(10.0f, 10.0f, nullptr, 3);
  vgluWriteRichText(10.0f, 10.0f, "abc", -1);
  EXPECT_EQ(errors(),
            (std::vector<vgl_error_entry>{{VGL_ERR_WRITE_RICH_TEXT, 0}, {VGL_ERR_WRITE_RICH_TEXT, 0}}));
  EXPECT_TRUE(ink().empty());

  new_frame();
  static constexpr std::array<vgl_line_width, 3> widths = {
      {{1.0f, 1.0f, 3.0f}, {2.0f, 2.0f, 4.0f}, {5.0f, 3.0f, 7.0f}}};
  vglLineWidthPointerf(widths.data(), widths.size());
  vglIndexLineWidthi(2);
  vglIndexColori(kBlue);
  vglIndexFonti(1);
  vglTransparency8(100);
  vglEnable(VGL_LINE_HALO);
  vglEnable(VGL_POLYGON_SMOOTH);
  vglEnable(VGL_TEXTURE);
  const vgl_appearance_state before = state().appearance;
  const std::string text =
      cmd('D') + colour('\x01') + background('\x00' + 2) + cmd('C') + "\x04" + cmd('J') + "ab";
  vgluWriteRichText(100.0f, 100.0f, text.c_str(), 2000);
  EXPECT_EQ(errors(), (std::vector<vgl_error_entry>{{VGL_ERR_WRITE_RICH_TEXT, 2000}}));
  EXPECT_FALSE(ink().empty());
  const vgl_appearance_state& after = state().appearance;
  EXPECT_EQ(state().resources.line_widths, widths.data());
  EXPECT_EQ(state().resources.line_width_count, widths.size());
  EXPECT_EQ(after.line_width_index, 2);
  EXPECT_EQ(after.color_index, kBlue);
  EXPECT_EQ(state().text.text_color_index, kBlue);
  EXPECT_EQ(state().text.selected_font_index, 1);
  EXPECT_EQ(after.transparency, 100);
  EXPECT_EQ(after.halo_mode, VGL_HALO_AND_LINE);
  EXPECT_EQ(after.polygon_smooth, before.polygon_smooth);
  EXPECT_EQ(after.texture_enabled, 1);
  EXPECT_EQ(after.inverse_video, 0);
}

TEST_F(RichTextTest, BackgroundsFollowTheGlyphsInAResizedViewport) {
  const std::string text = background('\x01') + "I";
  // Height of the green box over the height of the white glyph, in pixels.
  const auto proportion = [&](std::int32_t viewport_height) {
    new_frame();
    vglViewport(0, 0, static_cast<std::int32_t>(kPanelSize.width), viewport_height);
    vglOrtho(0.0f, static_cast<float>(kPanelSize.width), 0.0f, static_cast<float>(kPanelSize.height));
    vglIndexFonti(5);
    write_rich(100.0f, 100.0f, text);
    const InkBox box = ink(greenish);
    const InkBox glyph_ink = ink([](Rgba c) { return c.r > 200 && c.g > 200; });
    EXPECT_FALSE(box.empty());
    EXPECT_FALSE(glyph_ink.empty());
    return static_cast<float>(box.height()) / static_cast<float>(glyph_ink.height());
  };
  const float full = proportion(static_cast<std::int32_t>(kPanelSize.height));
  const float half = proportion(static_cast<std::int32_t>(kPanelSize.height) / 2);
  EXPECT_NEAR(half, full, 0.12f) << "the box keeps its size relative to the glyph";
}

}  // namespace
}  // namespace harrow::testing
