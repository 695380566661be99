// Text bounds against what the drawing calls really draw: the ink of every text lies in the
// box its query reports, for a table of texts, fonts and alignments. Plus the formulas'
// corner cases, invalid queries, and the WithBBox calls drawing like the plain calls.

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "layout/code_buffer.h"
#include "text_drawing_fixture.h"
#include "vgl/numeric_text.h"
#include "vgl/rich_text.h"
#include "vgl/text_bounds.h"

// Found by argument-dependent lookup for the record's global namespace.
std::ostream& operator<<(std::ostream& out, const vgl_text_bounds& b) {
  return out << "box x " << b.x_min << ".." << b.x_max << " y " << b.y_min << ".." << b.y_max << " lines "
             << b.line_count;
}

namespace harrow::testing {
namespace {

constexpr float kX = 384.0f;
constexpr float kY = 200.0f;

std::vector<std::int32_t> unicode_of(std::string_view text) {
  std::vector<std::int32_t> codes(text.begin(), text.end());
  codes.push_back(0);
  return codes;
}

vglu_float_format format_of(int integral, int fractional, int split, int sign_mode) {
  vglu_float_format f{};
  f.integral_digits = integral;
  f.fractional_digits = fractional;
  f.font_split = split;
  f.sign_mode = sign_mode;
  f.decimal_point = '.';
  return f;
}

// One kind of text: how it is drawn and how its bounds are asked for, with the font and
// alignment of the case.
struct TextKind {
  const char* name;
  std::function<void()> draw;
  std::function<vgl_text_bounds(std::int32_t font, std::int32_t h, std::int32_t v)> bounds;
};

std::vector<TextKind> text_kinds() {
  static const std::string multiline = "AB\r\nCDE 12\r\nF";
  static const std::string feeds = "AB\nCD";
  static const std::vector<std::int32_t> unicode = unicode_of("HEX\r\n42");
  static const std::string area = "ONE TWO THREE FOUR FIVE";
  static const std::string rich = "R" +
                                  std::string(
                                      "\x1b"
                                      "A\x01") +
                                  "GB\r\n" + "\x1bN" + "FRAME" + "\x1bO" + "\x1bH" + "U" + "\x1bP\x02" + "Z" +
                                  "\x1bQ";
  static const std::string rich_feeds = "TOP\nLOWER\r\nLAST";
  static vglu_float_format split_number = format_of(3, 2, 1, VGLU_SIGN_ALWAYS);
  static vglu_float_format whole_number = format_of(4, 1, 2, VGLU_SIGN_NEVER);
  const auto length = [](const std::string& s) { return static_cast<std::int32_t>(s.size()); };
  return {
      {"multi-line", [&] { vgluWriteTextMultiline(kX, kY, multiline.data(), length(multiline)); },
       [&](std::int32_t f, std::int32_t h, std::int32_t v) {
         vgl_text_bounds b{};
         vglGetTextMultilineBounds(&b, kX, kY, multiline.data(), length(multiline), f, h, v);
         return b;
       }},
      {"line feeds", [&] { vgluWriteTextMultiline(kX, kY, feeds.data(), length(feeds)); },
       [&](std::int32_t f, std::int32_t h, std::int32_t v) {
         vgl_text_bounds b{};
         vglGetTextMultilineBounds(&b, kX, kY, feeds.data(), length(feeds), f, h, v);
         return b;
       }},
      {"unicode", [&] { vgluWriteTextMultilineUnicode(kX, kY, unicode.data(), 7); },
       [&](std::int32_t f, std::int32_t h, std::int32_t v) {
         vgl_text_bounds b{};
         vglGetTextMultilineUnicodeBounds(&b, kX, kY, unicode.data(), 7, f, h, v);
         return b;
       }},
      {"area", [&] { vgluWriteTextArea(200.0f, 80.0f, 560.0f, 330.0f, area.data(), length(area)); },
       [&](std::int32_t f, std::int32_t h, std::int32_t v) {
         vgl_text_bounds b{};
         vglGetTextAreaBounds(&b, 200.0f, 80.0f, 560.0f, 330.0f, area.data(), length(area), f, h, v);
         return b;
       }},
      {"rich", [&] { vgluWriteRichText(kX, kY, rich.data(), length(rich)); },
       [&](std::int32_t f, std::int32_t h, std::int32_t v) {
         vgl_text_bounds b{};
         vglGetRichTextBounds(&b, kX, kY, rich.data(), length(rich), f, h, v);
         return b;
       }},
      {"rich line feeds", [&] { vgluWriteRichText(kX, kY, rich_feeds.data(), length(rich_feeds)); },
       [&](std::int32_t f, std::int32_t h, std::int32_t v) {
         vgl_text_bounds b{};
         vglGetRichTextBounds(&b, kX, kY, rich_feeds.data(), length(rich_feeds), f, h, v);
         return b;
       }},
      {"number in two fonts", [&] { vgluWriteFloat(kX, kY, 523.45f, &split_number); },
       [&](std::int32_t f, std::int32_t h, std::int32_t v) {
         vgl_text_bounds b{};
         vglGetFloatBounds(&b, kX, kY, 523.45f, &split_number, f, h, v, 1);
         return b;
       }},
      {"number in one font", [&] { vgluWriteFloat(kX, kY, 1234.5f, &whole_number); },
       [&](std::int32_t f, std::int32_t h, std::int32_t v) {
         vgl_text_bounds b{};
         vglGetFloatBounds(&b, kX, kY, 1234.5f, &whole_number, f, h, v, 1);
         return b;
       }},
  };
}

class TextBoundsTest : public TextDrawingTest {};

TEST_F(TextBoundsTest, InkOfEveryTextLiesInsideItsBounds) {
  // Ink pixel centres lie within a pixel of the box. Lines (the strokes of the default font,
  // the decoration lines of rich text) are centred on the box's edges and reach half their
  // width and their antialiasing beyond it: one pixel more for them.
  for (const TextKind& kind : text_kinds()) {
    for (std::int32_t f : {0, 3, 5, 99}) {
      const bool lines_on_edges = f == 99 || std::string_view(kind.name).starts_with("rich");
      const float slack = lines_on_edges ? 2.0f : 1.0f;
      for (std::int32_t h = 0; h <= 2; ++h) {
        for (std::int32_t v = 0; v <= 2; ++v) {
          SCOPED_TRACE(::testing::Message()
                       << kind.name << ", font " << f << ", alignment " << h << ", " << v);
          new_frame();
          vglIndexFonti(f);
          vglSetTextAlignment(h, v);
          vglSetSecondFontAttributes(kGreen, 1, 0);
          kind.draw();
          const InkBox drawn = ink();
          state().errors.count = 0;
          const vgl_text_bounds b = kind.bounds(f, h, v);
          EXPECT_TRUE(errors().empty());
          ASSERT_FALSE(drawn.empty());
          const auto centre = [](int pixel) { return static_cast<float>(pixel) + 0.5f; };
          EXPECT_GE(centre(drawn.left), b.x_min - slack) << drawn << ", " << b;
          EXPECT_LE(centre(drawn.right), b.x_max + slack) << drawn << ", " << b;
          EXPECT_GE(centre(drawn.bottom), b.y_min - slack) << drawn << ", " << b;
          EXPECT_LE(centre(drawn.top), b.y_max + slack) << drawn << ", " << b;
        }
      }
    }
  }
}

// Bitmap runs start on whole pixels; the box of the same text is rounded the same way, so a
// centred or middle-aligned word of odd width and height in the smallest font has its box
// corner on the pixel grid and its ink in the same place inside the box as left-aligned.
TEST_F(TextBoundsTest, BitmapTextBoxesLieOnThePixelsTheInkIsDrawnOn) {
  // Digits share one advance equal to their width: the box is exactly as wide as the run.
  const std::string word = "777";
  const auto length = static_cast<std::int32_t>(word.size());
  const vgl_run_size run = vgl_measure_run(font(0), codes_of(word), scale());
  ASSERT_GT(std::fabs(0.5f * run.width - std::round(0.5f * run.width)), 0.2f) << run.width;
  ASSERT_GT(std::fabs(0.5f * run.height - std::round(0.5f * run.height)), 0.2f) << run.height;
  const auto on_grid = [](float edge) { return std::fabs(edge - std::round(edge)) < 0.01f; };
  struct Placed {
    InkBox ink;
    vgl_text_bounds box;
  };
  const auto place = [&](std::int32_t h, std::int32_t v) {
    new_frame();
    vglIndexFonti(0);
    vglSetTextAlignment(h, v);
    vgluWriteTextMultiline(kX, kY, word.data(), length);
    Placed p{ink(), {}};
    vglGetTextMultilineBounds(&p.box, kX, kY, word.data(), length, 0, h, v);
    return p;
  };
  const Placed left = place(VGL_ALIGN_LEFT, VGL_ALIGN_BOTTOM);
  ASSERT_FALSE(left.ink.empty());
  const float ink_offset_x = static_cast<float>(left.ink.left) - left.box.x_min;
  for (std::int32_t h = VGL_ALIGN_LEFT; h <= VGL_ALIGN_RIGHT; ++h) {
    for (std::int32_t v = VGL_ALIGN_BOTTOM; v <= VGL_ALIGN_TOP; ++v) {
      SCOPED_TRACE(::testing::Message() << "alignment " << h << ", " << v);
      const Placed p = place(h, v);
      ASSERT_FALSE(p.ink.empty());
      EXPECT_TRUE(on_grid(p.box.x_min)) << p.box;
      EXPECT_TRUE(on_grid(p.box.y_min)) << p.box;
      EXPECT_EQ(p.ink.width(), left.ink.width()) << p.ink << " (the stems are not smeared)";
      EXPECT_NEAR(static_cast<float>(p.ink.left) - p.box.x_min, ink_offset_x, 0.01f)
          << p.ink << ", " << p.box;
      // The ink's pixels lie wholly inside the box.
      EXPECT_GE(static_cast<float>(p.ink.left), p.box.x_min - 0.01f) << p.ink << ", " << p.box;
      EXPECT_LE(static_cast<float>(p.ink.right + 1), p.box.x_max + 0.01f) << p.ink << ", " << p.box;
      EXPECT_GE(static_cast<float>(p.ink.bottom), p.box.y_min - 0.01f) << p.ink << ", " << p.box;
      EXPECT_LE(static_cast<float>(p.ink.top + 1), p.box.y_max + 0.01f) << p.ink << ", " << p.box;
    }
  }
}

TEST_F(TextBoundsTest, BoxesFollowTheLargestMetricsOfTheText) {
  const float sx = scale().x;
  const float sy = scale().y;
  const vgl_font& f2 = font(2);
  const auto largest = [&](std::string_view text, auto field) {
    float m = 0.0f;
    for (char c : text) {
      m = std::max(m, vgl_glyph_of(f2, static_cast<std::uint8_t>(c)).*field);
    }
    return m;
  };

  // A, B, line feed, C, D: two lines upward from y, four largest advances wide.
  const std::string text = "AB\nCD";
  vgl_text_bounds b{};
  vglGetTextMultilineBounds(&b, 10.0f, 20.0f, text.data(), 5, 2, 0, 0);
  const float h = largest(text, &vgl_glyph::height) * sy;
  const float g = largest(text, &vgl_glyph::line_gap) * sy;
  EXPECT_FLOAT_EQ(b.x_min, 10.0f);
  EXPECT_FLOAT_EQ(b.x_max, 10.0f + 4.0f * largest(text, &vgl_glyph::advance) * sx);
  EXPECT_FLOAT_EQ(b.y_min, 20.0f);
  EXPECT_FLOAT_EQ(b.y_max, 20.0f + 2.0f * (g + h));
  EXPECT_EQ(b.line_count, 2u);

  // Rich text without a carriage return is one line tall, around the decoration lines.
  vglGetRichTextBounds(&b, 10.0f, 20.0f, "AB", 2, 2, 0, 1);
  const float hr = largest("AB", &vgl_glyph::height) * sy;
  const float gr = largest("AB", &vgl_glyph::line_gap) * sy;
  EXPECT_FLOAT_EQ(b.y_min, 20.0f - hr * 0.5f - gr);
  EXPECT_FLOAT_EQ(b.y_max, 20.0f - hr * 0.5f + 2.0f * sy + hr);
  EXPECT_EQ(b.line_count, 1u);

  // A text area keeps the full width whatever the horizontal alignment.
  for (std::int32_t horizontal = 0; horizontal <= 2; ++horizontal) {
    vglGetTextAreaBounds(&b, 500.0f, 50.0f, 100.0f, 300.0f, "SOME WORDS", 10, 2, horizontal, 2);
    EXPECT_FLOAT_EQ(b.x_min, 100.0f);
    EXPECT_FLOAT_EQ(b.x_max, 500.0f);
    EXPECT_FLOAT_EQ(b.y_max, 300.0f);
  }

  // A font outside the table measures with the default font.
  vglGetTextMultilineBounds(&b, 0.0f, 0.0f, "XY", 2, 99, 0, 0);
  const vgl_glyph& box = *vgl_font_glyph(vex_get_font(VGL_NO_FONT), 0);
  EXPECT_FLOAT_EQ(b.x_max, 2.0f * box.advance * sx);
  EXPECT_FLOAT_EQ(b.y_max, (box.height + box.line_gap) * sy);
  EXPECT_TRUE(errors().empty());
}

TEST_F(TextBoundsTest, NumberBoundsUseTheContextAlignmentAndNeverWriteTheFormat) {
  vglSetTextAlignment(VGL_ALIGN_RIGHT, VGL_ALIGN_TOP);
  const vglu_float_format format = format_of(3, 2, 1, VGLU_SIGN_NEVER);  // "523." and "45"
  vgl_text_bounds b{0, 0, 0, 0, 77};
  vglGetFloatBounds(&b, kX, kY, 523.45f, &format, 4, VGL_ALIGN_LEFT, VGL_ALIGN_BOTTOM, 1);
  const auto codes = [](std::string_view s) { return codes_of(s); };
  const float w = vgl_measure_width(font(4), codes("523."), scale().x, false) +
                  vgl_measure_width(font(1), codes("45"), scale().x, true);
  const float h1 = vgl_measure_height(font(4), codes("523."), scale().y);
  EXPECT_FLOAT_EQ(b.x_min, kX - w);
  EXPECT_FLOAT_EQ(b.x_max, kX);
  EXPECT_FLOAT_EQ(b.y_min, kY - h1);
  EXPECT_FLOAT_EQ(b.y_max, kY);
  EXPECT_EQ(b.line_count, 77u) << "left as it was";

  // 30 fractional digits: measured as the corrected format on a copy, nothing written.
  vglu_float_format wild = format_of(3, 30, 0, VGLU_SIGN_ALWAYS);
  const vglu_float_format before = wild;
  vglGetFloatBounds(&b, kX, kY, 1.5f, &wild, 4, 0, 0, 1);
  EXPECT_EQ(std::memcmp(&wild, &before, sizeof wild), 0);
  EXPECT_FLOAT_EQ(b.x_max - b.x_min, vgl_measure_width(font(4), codes("+000000001"), scale().x, false) +
                                         vgl_measure_width(font(1), codes(".500000000"), scale().x, true));

  // NaN and values beyond 2^31 - 1 are measured as the 0 the drawing writes in the default font.
  vglGetFloatBounds(&b, kX, kY, std::numeric_limits<float>::quiet_NaN(), &format, 4, 0, 0, 1);
  EXPECT_FLOAT_EQ(b.x_max - b.x_min,
                  vgl_measure_width(*vex_get_font(VGL_NO_FONT), codes("0.00"), scale().x, true));
  EXPECT_TRUE(errors().empty());

  // A number in one font is measured like multi-line text, through the shared code buffer:
  // the line table never points anywhere else.
  vglGetTextAreaBounds(&b, 0.0f, 0.0f, 60.0f, 300.0f, "A B C D E F", 11, 2, 0, 0);
  ASSERT_GT(state().text.line_count, 1u);
  const vglu_float_format whole = format_of(3, 0, 0, VGLU_SIGN_NEVER);  // "7" in the first font only
  vglGetFloatBounds(&b, kX, kY, 7.0f, &whole, 4, 0, 0, 1);
  for (std::uint32_t i = 0; i < state().text.line_count; ++i) {
    const vgl_text_line& line = state().text.lines[i];
    EXPECT_GE(line.first, glob_us_string.data()) << i;
    EXPECT_LE(line.first + line.code_count, glob_us_string.data() + glob_us_string.size()) << i;
  }
}

TEST_F(TextBoundsTest, InvalidQueriesGiveAnAllZeroRecordAndNullRecordsAreIgnored) {
  const std::vector<std::int32_t> negative = {65, -3, 0};
  const vgl_text_bounds filled{1, 2, 3, 4, 5};
  const std::vector<std::pair<const char*, std::function<void(vgl_text_bounds*)>>> queries = {
      {"null string", [](vgl_text_bounds* b) { vglGetTextMultilineBounds(b, 0, 0, nullptr, 2, 0, 0, 0); }},
      {"negative length", [](vgl_text_bounds* b) { vglGetTextMultilineBounds(b, 0, 0, "ab", -1, 0, 0, 0); }},
      {"negative font", [](vgl_text_bounds* b) { vglGetTextMultilineBounds(b, 0, 0, "ab", 2, -1, 0, 0); }},
      {"alignment 3", [](vgl_text_bounds* b) { vglGetTextMultilineBounds(b, 0, 0, "ab", 2, 0, 3, 0); }},
      {"negative code",
       [&](vgl_text_bounds* b) { vglGetTextMultilineUnicodeBounds(b, 0, 0, negative.data(), 3, 0, 0, 0); }},
      {"area alignment", [](vgl_text_bounds* b) { vglGetTextAreaBounds(b, 0, 0, 9, 9, "ab", 2, 0, 0, -1); }},
      {"area negative code",
       [&](vgl_text_bounds* b) { vglGetTextAreaUnicodeBounds(b, 0, 0, 9, 9, negative.data(), 3, 0, 0, 0); }},
      {"rich null", [](vgl_text_bounds* b) { vglGetRichTextBounds(b, 0, 0, nullptr, 2, 0, 0, 0); }},
      {"rich font", [](vgl_text_bounds* b) { vglGetRichTextBounds(b, 0, 0, "ab", 2, -2, 0, 0); }},
      {"null format", [](vgl_text_bounds* b) { vglGetFloatBounds(b, 0, 0, 1.0f, nullptr, 0, 0, 0, 0); }},
  };
  for (const auto& [name, query] : queries) {
    SCOPED_TRACE(name);
    vgl_text_bounds b = filled;
    query(&b);
    EXPECT_EQ(b.x_min, 0.0f);
    EXPECT_EQ(b.y_min, 0.0f);
    EXPECT_EQ(b.x_max, 0.0f);
    EXPECT_EQ(b.y_max, 0.0f);
    EXPECT_EQ(b.line_count, 0u);
    query(nullptr);
  }
  EXPECT_TRUE(errors().empty());
}

TEST_F(TextBoundsTest, WithBBoxCallsDrawAndReportLikeThePlainCalls) {
  static const std::vector<std::int32_t> codes = unicode_of("Pq\r\nZ");
  static vglu_float_format format = format_of(2, 12, 0, 0);  // invalid: reported and corrected
  using Call = std::function<void()>;
  const std::vector<std::pair<Call, Call>> pairs = {
      {[] { vgluWriteText(10, 200, "Text", 5000); }, [] { vgluWriteTextWithBBox(10, 200, "Text", 5000); }},
      {[] { vgluWriteTextUnicode(10, 200, codes.data(), 2); },
       [] { vgluWriteTextUnicodeWithBBox(10, 200, codes.data(), 2); }},
      {[] { vgluWriteTextMultiline(10, 200, "A\r\nB", -1); },
       [] { vgluWriteTextMultilineWithBBox(10, 200, "A\r\nB", -1); }},
      {[] { vgluWriteTextMultilineUnicode(10, 200, codes.data(), 5); },
       [] { vgluWriteTextMultilineUnicodeWithBBox(10, 200, codes.data(), 5); }},
      {[] { vgluWriteTextArea(10, 10, 90, 300, "two words", 9); },
       [] { vgluWriteTextAreaWithBBox(10, 10, 90, 300, "two words", 9); }},
      {[] { vgluWriteTextAreaUnicode(10, 10, 90, 300, codes.data(), 5); },
       [] { vgluWriteTextAreaUnicodeWithBBox(10, 10, 90, 300, codes.data(), 5); }},
      {[] { vgluWriteRichText(10, 200, "\x1bHrich", 1500); },
       [] { vgluWriteRichTextWithBBox(10, 200, "\x1bHrich", 1500); }},
      {[] {
         vglu_float_format f = format;
         vgluWriteFloat(10, 200, 3.25f, &f);
       },
       [] {
         vglu_float_format f = format;
         vgluWriteFloatWithBBox(10, 200, 3.25f, &f);
       }},
  };
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    SCOPED_TRACE(i);
    const auto frame_of = [&](const Call& call) {
      new_frame();
      vglIndexFonti(2);
      call();
      return std::make_pair(read_region(0, 0, 768, 400).pixels, errors());
    };
    const auto plain = frame_of(pairs[i].first);
    const auto with_box = frame_of(pairs[i].second);
    EXPECT_TRUE(plain.first == with_box.first) << "same pixels";
    EXPECT_EQ(plain.second, with_box.second);
  }
}

}  // namespace
}  // namespace harrow::testing
