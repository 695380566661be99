// Text layout over the generated fonts: measurements, the carriage-return splitter, the
// text-area line breaker, line placement and the shared code buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "harrow/fonts/font_table_data.h"
#include "layout/code_buffer.h"
#include "layout/line_break.h"
#include "layout/line_placement.h"
#include "layout/line_split.h"
#include "layout/measure.h"

namespace {

// Same lookup as the glyph tests: an index into the fonts of the program's font table.
const vgl_font& font(std::size_t index) {
  return vgl_font_set_fonts(harrow::fonts::program_font_table())[index];
}

// Each byte of the text becomes one code, in order.
std::vector<std::uint16_t> codes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Narrows each code back to a char so table entries compare as strings.
std::string text_of(vgl_codes codes) { return {codes.begin(), codes.end()}; }

const vgl_glyph& glyph(std::size_t font_index, char c) {
  return vgl_glyph_of(font(font_index), static_cast<std::uint16_t>(c));
}

// Texts of the first `count` table entries, in table order.
std::vector<std::string> entries_of(const std::array<vgl_text_line, kVglTextLineTableSize>& table,
                                    std::uint32_t count) {
  std::vector<std::string> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    entries.push_back(text_of(vgl_line_codes(table[i])));
  }
  return entries;
}

TEST(Measure, WidthSumsScaledAdvancesAndTakesTheInkWidthOfTheLastCodeOnRequest) {
  const vgl_font& f = font(1);
  const auto word = codes_of("Ti");
  // Scale 2 doubles each metric, so expectations multiply raw glyph values by sx.
  const float sx = 2.0f;
  EXPECT_FLOAT_EQ(vgl_measure_width(f, word, sx, false),
                  (glyph(1, 'T').advance + glyph(1, 'i').advance) * sx);
  // With the ink flag the last code counts by its width instead of its advance: 'T'.advance +
  // 'i'.width, times sx.
  EXPECT_FLOAT_EQ(vgl_measure_width(f, word, sx, true), (glyph(1, 'T').advance + glyph(1, 'i').width) * sx);
  EXPECT_NE(glyph(1, 'i').advance, glyph(1, 'i').width) << "the case must tell the two apart";

  // A run takes its width with the last code's ink and its height as the tallest glyph times the y
  // scale, 3 here.
  const vgl_run_size run = vgl_measure_run(f, word, {sx, 3.0f});
  EXPECT_FLOAT_EQ(run.width, vgl_measure_width(f, word, sx, true));
  EXPECT_FLOAT_EQ(run.height, std::max(glyph(1, 'T').height, glyph(1, 'i').height) * 3.0f);
  // An empty text measures 0 wide even with the ink flag.
  EXPECT_EQ(vgl_measure_width(f, {}, sx, true), 0.0f);
}

TEST(Measure, MaximaStartFromZeroAndCountControlCodesWithTheMissingGlyph) {
  const vgl_font& f = font(2);
  // Glyph 0 stands for codes without a glyph; the line feed below is measured with it.
  const vgl_glyph& missing = *vgl_font_glyph(&f, 0);
  ASSERT_LT(glyph(2, '_').height, 0.0f) << "the underscore lies below the baseline";
  // Heights start from 0, so a text whose glyphs all lie below the baseline measures 0, as does an
  // empty one.
  EXPECT_EQ(vgl_measure_height(f, codes_of("__"), 1.0f), 0.0f);
  EXPECT_EQ(vgl_measure_height(f, {}, 1.0f), 0.0f);

  const auto with_feed = codes_of("._\n");
  // The feed's missing glyph is at least as tall as '.' and '_', so the height is missing.height ×
  // 2.
  EXPECT_FLOAT_EQ(vgl_measure_height(f, with_feed, 2.0f), missing.height * 2.0f);
  EXPECT_FLOAT_EQ(vgl_measure_line_gap(f, with_feed, 2.0f),
                  std::max({glyph(2, '.').line_gap, glyph(2, '_').line_gap, missing.line_gap}) * 2.0f);
  // The widest advance here is the one of 'W', scaled by 0.5.
  EXPECT_FLOAT_EQ(vgl_measure_widest_advance(f, codes_of("iWi"), 0.5f), glyph(2, 'W').advance * 0.5f);
}

// Expected texts of the split entries and the number of line feeds found anywhere in the input.
struct SplitCase {
  std::string text;
  std::vector<std::string> entries;
  std::uint32_t line_feeds;
};

class CarriageReturnSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(CarriageReturnSplit, EntriesEndAtCarriageReturnsAndKeepTheirLineFeeds) {
  const SplitCase& c = GetParam();
  const auto codes = codes_of(c.text);
  std::array<vgl_text_line, kVglTextLineTableSize> table{};
  // The split fills table entries in order and returns how many it filled together with the
  // line-feed count.
  const vgl_split_result result = vgl_split_at_carriage_returns(codes, table);
  EXPECT_EQ(entries_of(table, result.entry_count), c.entries);
  EXPECT_EQ(result.line_feed_count, c.line_feeds);
}

// A carriage return ends an entry and is dropped, while the line feed behind it opens the next
// entry and is still counted: "ab\r\ncd" gives "ab" and "\ncd". Without carriage returns the text
// stays one entry, and a trailing carriage return leaves an empty last entry.
INSTANTIATE_TEST_SUITE_P(Texts, CarriageReturnSplit,
                         testing::Values(SplitCase{"one", {"one"}, 0},
                                         SplitCase{"ab\r\ncd\r\nef", {"ab", "\ncd", "\nef"}, 2},
                                         SplitCase{"ab\ncd\n", {"ab\ncd\n"}, 2},
                                         SplitCase{"\r\rx\r", {"", "", "x", ""}, 0},
                                         // The 256th entry takes the rest, carriage returns and all.
                                         SplitCase{std::string(255, '\r') + "a\rb\n\rc",
                                                   [] {
                                                     std::vector<std::string> e(255, "");
                                                     e.push_back("a\rb\n\rc");
                                                     return e;
                                                   }(),
                                                   1}));

// Text-area breaking in font 1 at scale 1; the area is as wide as `fits` plus a quarter unit.
struct BreakCase {
  std::string text;
  // Text whose advance-only width, plus 0.25, sets the area width.
  std::string fits;
  std::vector<std::string> lines;
};

class TextAreaBreak : public testing::TestWithParam<BreakCase> {};

TEST_P(TextAreaBreak, LinesFitTheAreaAndBreakAfterWordSeparators) {
  const BreakCase& c = GetParam();
  const vgl_font& f = font(1);
  const auto codes = codes_of(c.text);
  const auto fits = codes_of(c.fits);
  // Advances alone, without the last code's ink, then widened by a quarter unit.
  const float area_width = vgl_measure_width(f, fits, 1.0f, false) + 0.25f;
  // Words split at spaces, lines at line feeds and carriage returns; each list holds its codes and
  // a count of them.
  const vgl_separator_list words{{' '}, 1};
  const vgl_separator_list lines{{'\n', '\r'}, 2};
  std::array<vgl_text_line, kVglTextLineTableSize> table{};
  const std::uint32_t count = vgl_break_into_lines(codes, area_width, {f, 1.0f, words, lines}, table);
  EXPECT_EQ(entries_of(table, count), c.lines);
}

// A separator stays at the end of its line ("ab "), a word wider than the area is cut after the
// last code that fits ("abc", "def"), a CR LF or LF CR pair makes one break while two equal codes
// leave an empty line, a leading line feed gives an empty first line and a trailing one adds no
// line.
INSTANTIATE_TEST_SUITE_P(Texts, TextAreaBreak,
                         testing::Values(BreakCase{"", "x", {}}, BreakCase{"ab cd", "ab c", {"ab ", "cd"}},
                                         BreakCase{"ab cd ef", "ab cd e", {"ab cd ", "ef"}},
                                         BreakCase{"abcdef", "abc", {"abc", "def"}},
                                         BreakCase{"ab\r\ncd", "abcdef", {"ab", "cd"}},
                                         BreakCase{"ab\n\rcd", "abcdef", {"ab", "cd"}},
                                         BreakCase{"ab\n\ncd", "abcdef", {"ab", "", "cd"}},
                                         BreakCase{"ab\r\rcd", "abcdef", {"ab", "", "cd"}},
                                         BreakCase{"\nab", "abcdef", {"", "ab"}},
                                         BreakCase{"ab\n", "abcdef", {"ab"}}));

TEST(TextAreaBreakLimits, AFirstCodeWiderThanTheAreaFillsTheTableWithEmptyLines) {
  const vgl_font& f = font(1);
  const auto codes = codes_of("Wide");
  const vgl_separator_list words{{' '}, 1};
  const vgl_separator_list lines{{'\n', '\r'}, 2};
  std::array<vgl_text_line, kVglTextLineTableSize> table{};
  // One unit narrower than 'W', so not even the first code fits and the breaker never moves on.
  const float narrow = glyph(1, 'W').advance - 1.0f;
  ASSERT_EQ(vgl_break_into_lines(codes, narrow, {f, 1.0f, words, lines}, table), kVglTextLineTableSize);
  // Each of the table's entries is then an empty line at the very start of the text.
  for (const vgl_text_line& line : table) {
    EXPECT_EQ(line.first, codes.data());
    EXPECT_EQ(line.code_count, 0);
  }
}

TEST(TextAreaBreakLimits, NoMoreThan256LinesAndSeparatorCountsBeyondTheListAreIgnored) {
  const vgl_font& f = font(0);
  std::string text;
  // 300 lines of "a", each followed by a line feed, more than the table holds.
  for (int i = 0; i < 300; ++i)
    text += "a\n";
  const auto codes = codes_of(text);
  // A corrupt count must not read past the eight entries of the list.
  const vgl_separator_list words{{' '}, 1000};
  const vgl_separator_list lines{{'\n'}, 1};
  std::array<vgl_text_line, kVglTextLineTableSize> table{};
  // 100 units is wide enough for each "a"; the count stops at the table size.
  EXPECT_EQ(vgl_break_into_lines(codes, 100.0f, {f, 1.0f, words, lines}, table), kVglTextLineTableSize);
  // The last entry is the 256th line, starting at code 2 × 255 = 510 and holding only its 'a',
  // without the line feed.
  EXPECT_EQ(table.back().first, codes.data() + 2 * 255);
  EXPECT_EQ(table.back().code_count, 1);
  EXPECT_TRUE(vgl_separator_matches(words, 0)) << "zero-filled entries of the list match code 0";
}

// Entry and line-feed counts from a split, the vertical code, and the expected first baseline and
// pitch.
struct MultilineCase {
  std::uint32_t entries;
  std::uint32_t line_feeds;
  std::uint8_t vertical_code;
  float first_baseline;
  float pitch;
};

class MultilinePlacement : public testing::TestWithParam<MultilineCase> {};

// Text anchored at y = 100 with height 10 and line gap 2 (pitch 12).
TEST_P(MultilinePlacement, FirstBaselineFollowsTheVerticalCode) {
  const MultilineCase& c = GetParam();
  // The factor is half the code: 0, 0.5 or 1.
  const vgl_vertical_alignment alignment{c.vertical_code * 0.5f, c.vertical_code};
  const vgl_multiline_frame frame =
      vgl_place_multiline(100.0f, c.entries, c.line_feeds, 10.0f, 2.0f, alignment);
  EXPECT_FLOAT_EQ(frame.first_baseline, c.first_baseline);
  EXPECT_FLOAT_EQ(frame.pitch, c.pitch);
}

// The block counts line feeds plus one lines, and the pitch is height + gap = 12 whenever there is
// more than one entry. With 3 lines, code 0 puts the first baseline two pitches above y (124) and
// code 2 one pitch below y (88), where a single line sits one height below (90).
INSTANTIATE_TEST_SUITE_P(
    Codes, MultilinePlacement,
    testing::Values(MultilineCase{1, 0, 0, 100.0f, 0.0f},  // one line: aligned like single-line text
                    MultilineCase{1, 0, 1, 95.0f, 0.0f}, MultilineCase{1, 0, 2, 90.0f, 0.0f},
                    MultilineCase{3, 2, 0, 124.0f, 12.0f},  // the last line sits on y
                    MultilineCase{3, 2, 1, 107.0f, 12.0f},  // last baseline 83, top 117: centred on y
                    MultilineCase{3, 2, 2, 88.0f, 12.0f},
                    MultilineCase{2, 0, 1, 95.0f, 12.0f}));  // carriage returns alone: one line high

TEST(MultilineWalk, CarriageReturnsRestartAtTheAlignedXAndLoneLineFeedsContinue) {
  const vgl_font& f = font(1);
  const auto codes = codes_of("ab\r\ncd\nef");
  std::array<vgl_text_line, kVglTextLineTableSize> table{};
  // The split gives "ab" and "\ncd\nef": the carriage return starts a new entry and both line
  // feeds stay in the second.
  const vgl_split_result split = vgl_split_at_carriage_returns(codes, table);
  // First baseline 50 and pitch 20, so each new line lies 20 lower.
  const vgl_multiline_frame frame{50.0f, 20.0f};
  std::vector<std::tuple<char, float, float>> pen;
  // The callback records each drawn code with its pen position and returns the advance the walk
  // moves the pen by.
  vgl_walk_multiline(std::span(table.data(), split.entry_count), 300.0f, frame, 1.0f, f, 1.0f,
                     [&](std::uint16_t code, float x, float y) {
                       pen.emplace_back(static_cast<char>(code), x, y);
                       return vgl_glyph_of(f, code).advance;
                     });
  auto width = [&](std::string_view s) { return vgl_measure_width(f, codes_of(s), 1.0f, true); };
  const float second_start = 300.0f - width("cdef");  // line feeds do not count
  const float after_d = second_start + glyph(1, 'c').advance + glyph(1, 'd').advance;
  // Each entry starts at 300 minus its ink width, so the block ends at x 300; the line feed inside
  // the second entry drops the pen to y 10 but keeps its x.
  const std::vector<std::tuple<char, float, float>> expected = {
      {'a', 300.0f - width("ab"), 50.0f},
      {'b', 300.0f - width("ab") + glyph(1, 'a').advance, 50.0f},
      {'c', second_start, 30.0f},
      {'d', second_start + glyph(1, 'c').advance, 30.0f},
      {'e', after_d, 10.0f},
      {'f', after_d + glyph(1, 'e').advance, 10.0f}};
  ASSERT_EQ(pen.size(), expected.size());
  for (std::size_t i = 0; i < pen.size(); ++i) {
    EXPECT_EQ(std::get<0>(pen[i]), std::get<0>(expected[i]));
    EXPECT_FLOAT_EQ(std::get<1>(pen[i]), std::get<1>(expected[i])) << i;
    EXPECT_FLOAT_EQ(std::get<2>(pen[i]), std::get<2>(expected[i])) << i;
  }
}

// Alignment codes for x and y, and the expected anchor x, first baseline, signed step between
// baselines and walk order.
struct AreaCase {
  std::uint8_t code_x;
  std::uint8_t code_y;
  float x;
  float first_baseline;
  float step;
  bool bottom_up;
};

class AreaPlacement : public testing::TestWithParam<AreaCase> {};

// Area x 10..110, y 20..220 holding 3 lines of height 10 and gap 2 (pitch 12).
TEST_P(AreaPlacement, AnchorAndWalkFollowTheAlignmentCodes) {
  const AreaCase& c = GetParam();
  const vgl_area_frame frame =
      vgl_place_area_lines({10.0f, 20.0f, 110.0f, 220.0f, 200.0f}, 3, 10.0f, 2.0f, c.code_x, c.code_y);
  EXPECT_FLOAT_EQ(frame.x, c.x);
  EXPECT_FLOAT_EQ(frame.first_baseline, c.first_baseline);
  EXPECT_FLOAT_EQ(frame.step, c.step);
  EXPECT_EQ(frame.bottom_up, c.bottom_up);
}

// Code 0 anchors at the left and bottom and walks upward by +12; code 2 anchors at the right with
// the first baseline one pitch under the top, 220 − 12 = 208. The centred case gives baselines
// 127, 115 and 103, a block from 103 to 137 centred on 120, the area's middle.
INSTANTIATE_TEST_SUITE_P(Codes, AreaPlacement,
                         testing::Values(AreaCase{0, 0, 10.0f, 20.0f, 12.0f, true},
                                         // block of 2 pitches plus one height centred in 200
                                         AreaCase{1, 1, 60.0f, 20.0f + (200.0f + 24.0f - 10.0f) * 0.5f,
                                                  -12.0f, false},
                                         AreaCase{2, 2, 110.0f, 208.0f, -12.0f, false}));

TEST(AreaWalk, BottomUpDrawsTheLastLineFirstAndEmptyLinesStillStep) {
  const auto codes = codes_of("abc");
  // Lines "a", an empty line at 'b', and "c"; only the middle one has no codes.
  const std::array<vgl_text_line, 3> lines = {
      {{codes.data(), 1, 0}, {codes.data() + 1, 0, 0}, {codes.data() + 2, 1, 0}}};
  std::vector<std::pair<char, float>> drawn;
  auto record = [&](const vgl_text_line& line, float, float y) {
    drawn.emplace_back(static_cast<char>(*line.first), y);
  };
  // Bottom-up: 'c' at the first baseline 20, the empty line takes 32 without a call, then 'a' at
  // 44.
  vgl_walk_area_lines(lines, {0.0f, 20.0f, 12.0f, true}, record);
  EXPECT_EQ(drawn, (std::vector<std::pair<char, float>>{{'c', 20.0f}, {'a', 44.0f}}));
  drawn.clear();
  // Top-down from 100 with step −12: 'a' at 100, nothing at 88, 'c' at 76.
  vgl_walk_area_lines(lines, {0.0f, 100.0f, -12.0f, false}, record);
  EXPECT_EQ(drawn, (std::vector<std::pair<char, float>>{{'a', 100.0f}, {'c', 76.0f}}));
}

TEST(CodeBuffer, UnicodeCodesStopAtZeroOrTheLimitAndAlwaysEndWithZero) {
  vgl_code_buffer buffer;
  // Filled with 0xFFFF so each zero read back was written by the store.
  buffer.fill(0xFFFF);
  const std::array<std::int32_t, 5> codes = {0x41, 0x12345, 0x20AC, 0, 0x42};
  // Storing stops at the zero code, returns 3 and puts a zero at index 3; 0x12345 keeps only its
  // low 16 bits.
  EXPECT_EQ(vgl_store_unicode(buffer, codes.data(), 5), 3u);
  EXPECT_EQ(buffer[1], 0x2345) << "only the low 16 bits are kept";
  EXPECT_EQ(buffer[3], 0);
  // A count of 2 stops before the zero code and still writes a zero, at index 2.
  EXPECT_EQ(vgl_store_unicode(buffer, codes.data(), 2), 2u);
  EXPECT_EQ(buffer[2], 0);

  std::vector<std::int32_t> many(5000, 'x');
  // 5000 codes are cut to kVglMaxAreaCodes and the buffer's last element holds the closing zero.
  EXPECT_EQ(vgl_store_unicode(buffer, many.data(), 5000), kVglMaxAreaCodes);
  EXPECT_EQ(buffer.back(), 0);
}

TEST(CodeBuffer, NegativeCodesAreInvalidOnlyBeforeTheFirstZeroWithinTheCount) {
  const std::array<std::int32_t, 4> codes = {0x41, -1, 0, -2};
  // Within 4 codes, -1 comes before the first zero, so the text is invalid; a count of 1 never
  // reaches it, and from index 2 the zero comes first so -2 is ignored.
  EXPECT_FALSE(vgl_unicode_codes_valid(codes.data(), 4));
  EXPECT_TRUE(vgl_unicode_codes_valid(codes.data(), 1));
  EXPECT_TRUE(vgl_unicode_codes_valid(codes.data() + 2, 2));
}

}  // namespace
