// The GL calls of bitmap text runs: one draw per stretch of glyphs on one font page, four
// vertices per glyph with ink and none for glyphs without (spaces), the alpha test around the
// one draw of a solid-core pass, and every page bound once per stretch through the cache.

#include <GL/gl.h>

#include <string>
#include <string_view>
#include <vector>

#include "harrow/testing/gl_recorder.h"
#include "text_drawing_fixture.h"

namespace harrow::testing {
namespace {

// The draws a run in font `f` should make: the pages of its glyphs with ink, in order, with
// consecutive equal pages merged and a draw holding at most 128 glyphs, and the number of
// glyphs with ink.
constexpr std::size_t kMostQuadsADraw = 128;
struct ExpectedDraws {
  std::vector<std::uint32_t> pages;
  std::size_t inked_glyphs = 0;
};

std::vector<std::int32_t> codes_from(std::string_view text) { return {text.begin(), text.end()}; }

ExpectedDraws expected_draws(const vgl_font& font, const std::vector<std::int32_t>& codes) {
  ExpectedDraws expected;
  std::size_t in_draw = 0;
  for (std::int32_t code : codes) {
    const vgl_glyph& glyph = vgl_glyph_of(font, static_cast<std::uint16_t>(code));
    const vgl_glyph_image& image = vgl_glyph_images(&glyph)[0];
    if (image.pixel_width == 0 || image.pixel_height == 0) {
      continue;
    }
    ++expected.inked_glyphs;
    if (expected.pages.empty() || expected.pages.back() != image.texture_index ||
        in_draw == kMostQuadsADraw) {
      expected.pages.push_back(image.texture_index);
      in_draw = 0;
    }
    ++in_draw;
  }
  return expected;
}

class GlyphBatchTest : public TextDrawingTest {
 protected:
  RunCacheOff glyph_quads_;
  static void write(float x, float y, const std::vector<std::int32_t>& codes) {
    vgluWriteTextUnicode(x, y, codes.data(), static_cast<std::int32_t>(codes.size()));
  }
};

TEST_F(GlyphBatchTest, ARunDrawsOnceForEachStretchOfGlyphsOnOnePage) {
  struct Case {
    int font;
    std::vector<std::int32_t> codes;
  };
  // Latin, Cyrillic, Greek, box drawing and symbols lie on different pages in the larger fonts.
  const std::vector<std::int32_t> mixed = {'A', 0x0416, ' ',    'b', 0x03A9, 0x2550,
                                           'c', 0x263A, 0x20AC, 'Z', 0x0436};
  const std::vector<Case> cases = {
      {1, codes_from("Roll rate 12.5 deg/s, mode NOMINAL, left and right warnings off")},
      {0, codes_from("x")},
      {3, codes_from("Agwy 0123 @&%$ ~{}| ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz")},
      {3, mixed},
      {4, mixed},
      {5, mixed},
      {0, std::vector<std::int32_t>(300, 'x')},  // longer than one draw holds
  };
  bool some_run_changes_page = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "font " << c.font << ", " << c.codes.size() << " codes");
    const ExpectedDraws expected = expected_draws(font(c.font), c.codes);
    some_run_changes_page = some_run_changes_page || expected.pages.size() > 1;
    new_frame();
    vglIndexFonti(c.font);
    const GLuint bound_before = state().appearance.bound_gl_texture;
    GlRecorder recorder;
    write(10.0f, 200.0f, c.codes);
    const std::vector<GlCall> draws = recorder.calls_named("glDrawArrays");
    ASSERT_EQ(draws.size(), expected.pages.size());
    double vertices = 0.0;
    for (const GlCall& draw : draws) {
      EXPECT_EQ(draw.number(0), GL_QUADS);
      vertices += draw.number(2);
    }
    EXPECT_EQ(vertices, 4.0 * static_cast<double>(expected.inked_glyphs));
    // Each draw has its page bound, by a bind before it unless GL has that page already (the
    // frame start tells GL the binding the cache knows).
    GLuint bound = bound_before;
    bool bound_known = bound != kVglNoBoundGlTexture;
    std::size_t draw_index = 0;
    for (const GlCall& call : recorder.calls()) {
      if (call.name == "glBindTexture") {
        const auto name = static_cast<GLuint>(call.number(1));
        EXPECT_FALSE(bound_known && name == bound) << "page bound again";
        bound = name;
        bound_known = true;
      } else if (call.name == "glDrawArrays") {
        ASSERT_TRUE(bound_known);
        EXPECT_EQ(bound, state().resources.font_texture_names[expected.pages[draw_index]]);
        ++draw_index;
      }
    }
  }
  EXPECT_TRUE(some_run_changes_page) << "the cases must include a run across pages";
}

// A text area in a bitmap font without the halo is one batch over all its lines; with the halo
// each line keeps its own halo pass and main pass.
TEST_F(GlyphBatchTest, ATextAreaDrawsItsLinesTogetherUnlessHaloed) {
  const std::string paragraph =
      "The rate model turns a joystick roll command into a roll-rate demand limited to plus or minus "
      "twenty-five, an operating mode and left or right warnings beyond fifteen. The sensor-voting model "
      "reduces arrays of redundant sensor readings to single values.";
  for (const bool halo : {false, true}) {
    SCOPED_TRACE(halo ? "halo" : "no halo");
    new_frame();
    vglIndexFonti(1);
    if (halo) {
      vglEnable(VGL_LINE_HALO);
    }
    GlRecorder recorder;
    vgluWriteTextArea(20.0f, 20.0f, 320.0f, 380.0f, paragraph.c_str(),
                      static_cast<std::int32_t>(paragraph.size()));
    const vgl_text_state& text = state().text;
    ASSERT_GT(text.line_count, 3u);
    std::vector<std::int32_t> codes;
    for (std::uint32_t i = 0; i < text.line_count; ++i) {
      codes.insert(codes.end(), text.lines[i].first, text.lines[i].first + text.lines[i].code_count);
    }
    const ExpectedDraws together = expected_draws(font(1), codes);
    ASSERT_EQ(together.pages.size(), (together.inked_glyphs + kMostQuadsADraw - 1) / kMostQuadsADraw)
        << "font 1 lies on one page";
    const std::vector<GlCall> draws = recorder.calls_named("glDrawArrays");
    double vertices = 0.0;
    for (const GlCall& draw : draws) {
      vertices += draw.number(2);
    }
    EXPECT_EQ(vertices, (halo ? 8.0 : 4.0) * static_cast<double>(together.inked_glyphs));
    EXPECT_EQ(draws.size(), halo ? 2 * text.line_count : together.pages.size());
  }
}

TEST_F(GlyphBatchTest, GlyphsWithoutInkDrawNothing) {
  for (const std::vector<std::int32_t>& text :
       {codes_from(" "), codes_from("    "), std::vector<std::int32_t>{0xA0, ' '}}) {
    new_frame();
    vglIndexFonti(2);
    vglEnable(VGL_LINE_HALO);
    GlRecorder recorder;
    write(10.0f, 200.0f, text);
    EXPECT_EQ(recorder.count("glDrawArrays"), 0u);
    EXPECT_EQ(recorder.count("glBindTexture"), 0u);
    EXPECT_TRUE(ink().empty());
  }
}

TEST_F(GlyphBatchTest, TheSolidCorePassHasTheAlphaTestAroundItsOneDraw) {
  const std::vector<std::int32_t> text = codes_from("Halo ON 12.5 Wg");
  const ExpectedDraws expected = expected_draws(font(1), text);
  ASSERT_EQ(expected.pages.size(), 1u);
  new_frame();
  vglIndexFonti(1);
  vglIndexFontLineWidthi(0);  // slot without halo image: black plain glyphs, then the cores
  vglEnable(VGL_LINE_HALO);
  GlRecorder recorder;
  write(10.0f, 200.0f, text);
  std::vector<std::string> sequence;
  for (const GlCall& call : recorder.calls()) {
    if (call.name == "glDrawArrays") {
      sequence.push_back("draw");
    } else if ((call.name == "glEnable" || call.name == "glDisable") && call.number(0) == GL_ALPHA_TEST) {
      sequence.push_back(call.name);
    }
  }
  EXPECT_EQ(sequence, (std::vector<std::string>{"draw", "glEnable", "draw", "glDisable"}))
      << "halo pass blended, then the cores with the alpha test";
}

TEST_F(GlyphBatchTest, AFrameStartTellsGlTheKnownBindingSoTheFirstPageIsNotBoundAgain) {
  const std::vector<std::int32_t> text = codes_from("Roll 12");
  vglIndexFonti(1);
  write(10.0f, 200.0f, text);
  const GLuint page = state().resources.font_texture_names[expected_draws(font(1), text).pages.at(0)];
  ASSERT_EQ(state().appearance.bound_gl_texture, page);
  // Whatever ran between the frames bound another texture behind the library's back.
  vgl_gl_system.BindTexture(GL_TEXTURE_2D, 0);
  new_frame();
  GLint bound = -1;
  vgl_gl_system.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), page) << "the frame start binds what the cache knows";
  EXPECT_EQ(state().appearance.bound_gl_texture, page);
  vglIndexFonti(1);
  GlRecorder recorder;
  write(10.0f, 200.0f, text);
  EXPECT_EQ(recorder.count("glBindTexture"), 0u);
  EXPECT_EQ(recorder.count("glDrawArrays"), 1u);
  EXPECT_FALSE(ink().empty());
}

}  // namespace
}  // namespace harrow::testing
