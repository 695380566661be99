/*
 * Tests the text, parse, comparison and conversion functions of the predefined bool, char, int and
 * real types, and the type records that bundle them. Parser tables go through expect_parses, which
 * runs each text through both the reading function and the checking function, so a reader and a
 * checker that disagree on any row fail. Printers are checked either by joining the pieces sent to
 * collect_piece or through text_of on a record's toText. Round-trip tests feed printed text back
 * to the parsers. Comparison tests check both the returned order and the flags ORed in through the
 * pointer argument.
 */
#include "type_utils.h"
#include "value_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// Prints one real through the real record's toText, so every expected text here is the default
// format.
std::string real_text(double value) { return text_of(_Type_rtk_real_Utils.toText, &value); }

// A row of a parser table: the text, the result, the value after the call (the start value
// when the text is refused) and, for a text that reads, where the value ends.
template <class T>
struct ParseCase {
  const char* text;
  int32_t ok;
  T value;
  // Offset from the start of text to where reading stopped; it is only compared when ok is 1.
  size_t end;
};

// Reads each text into a value that starts at `start`, then checks it without an end pointer:
// a text that is no value fails either way.
template <class T, size_t N>
void expect_parses(FromTextFunction from_text, CheckTextFunction check, T start,
                   const ParseCase<T> (&cases)[N]) {
  for (const ParseCase<T>& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting each row from the same known value lets a refused row show that the output was not
    // written.
    T value = start;
    const char* end = nullptr;
    EXPECT_EQ(from_text(c.text, &value, &end), c.ok);
    EXPECT_EQ(value, c.value);
    if (c.ok) {
      EXPECT_EQ(end, c.text + c.end);
    }
    // The checker gets a null end pointer, so it must reach the same verdict as the reader without
    // one.
    EXPECT_EQ(check(c.text, nullptr), c.ok);
  }
}

// The default format gives 17 significant digits in the %g style, enough for every double to read
// back exactly (0.1 shows its trailing 1). It appends ".0" when the text has no point or exponent,
// as for 1.0 and inf, but not after an exponent, as for 1e+20. The sign of -0.0 is dropped.
TEST(RealText, PrintsSeventeenDigitsAndMarksItselfAsReal) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1.0, "1.0"},
      {0.1, "0.10000000000000001"},
      {-0.0, "0.0"},
      {1e20, "1e+20"},
      {-2.5, "-2.5"},
      {inf, "inf.0"},
      {-inf, "-inf.0"},
      {123456789012345678.0, "1.2345678901234568e+17"},
      {5e-324, "4.9406564584124654e-324"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(real_text(c.value), c.text) << c.text;
}

// A caller's format is used only when it holds exactly one real conversion, with width, precision,
// literal text and %% allowed. %s, %d, two conversions, a lone %, a null format and a huge width
// all fall back to the 17-digit default. "%.0f" prints 3 and still gets ".0" appended.
TEST(RealText, TakesOnlyAFormatForOneReal) {
  struct Case {
    const char* format;
    const char* text;
  };
  const Case cases[] = {
      {"%.5g", "3.1416"},
      {"%8.3f", "   3.142"},
      {"x=%.2e%%", "x=3.14e+00%"},
      {"%s", "3.1415926535897931"},  // falls back to the default format
      {"%d", "3.1415926535897931"},
      {"%.2f%.2f", "3.1415926535897931"},
      {"%", "3.1415926535897931"},
      {nullptr, "3.1415926535897931"},
      {"%.0f", "3.0"},
      {"%5000.1f", "3.1415926535897931"},  // wider than any real needs: the default format
  };
  for (const Case& c : cases) {
    Pieces pieces;
    // Output arrives through the collect_piece callback; joining the pieces makes the check
    // independent of how the text is split.
    predef_rtk_real_to_string(3.14159265358979311600, c.format, collect_piece, &pieces);
    EXPECT_EQ(pieces.joined(), c.text) << (c.format ? c.format : "null");
  }
}

// A text longer than the usual work buffer is printed whole, never cut short.
TEST(RealText, LongTextsArePrintedWhole) {
  struct Case {
    double value;
    const char* format;
    size_t length;
    const char* ending;
  };
  const Case cases[] = {
      {-1e300, "%f", 309, ".000000"},  // sign, 301 integer digits, point, six decimals
      {1e300, "%.0f", 303, "0.0"},     // no point printed: ".0" follows the 301 digits
      {0.5, "%70.1f", 70, " 0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Pieces pieces;
    predef_rtk_real_to_string(c.value, c.format, collect_piece, &pieces);
    const std::string text = pieces.joined();
    EXPECT_EQ(text.size(), c.length);
    EXPECT_TRUE(text.ends_with(c.ending)) << text;
    double parsed = 0.0;
    // Reading the long text back proves its digits are complete, not only that its length is
    // right.
    ASSERT_EQ(string_to_rtk_real(text.c_str(), &parsed, nullptr), 1) << text;
    EXPECT_EQ(parsed, c.value) << text;
  }
}

// Every finite real other than -0.0, subnormals included, reads back bit for bit.
TEST(RealText, RandomRealsReadBackBitForBit) {
  // A fixed seed makes every run draw the same values.
  std::mt19937_64 random(20240611);
  int subnormals = 0;
  for (int i = 0; i < 100000; ++i) {
    uint64_t bits = random();
    // The mask keeps the sign bit and the 52 fraction bits and clears the 11 exponent bits, so a
    // quarter of the draws are subnormal or zero.
    if (i % 4 == 0)
      bits &= 0x800FFFFFFFFFFFFFull;  // a subnormal (or zero)
    const double value = std::bit_cast<double>(bits);
    // Infinities and NaNs are covered by the next test; -0.0 is skipped because it prints without
    // its sign.
    if (!std::isfinite(value) || bits == 0x8000000000000000ull)
      continue;
    if (std::fpclassify(value) == FP_SUBNORMAL)
      ++subnormals;
    const std::string text = real_text(value);
    double parsed = 0.0;
    const char* end = nullptr;
    ASSERT_EQ(string_to_rtk_real(text.c_str(), &parsed, &end), 1) << text;
    ASSERT_EQ(std::bit_cast<uint64_t>(parsed), bits) << text;
    // The printed text must be consumed to its end, with nothing left over.
    ASSERT_EQ(*end, '\0') << text;
  }
  // A masked draw is zero only when all 52 fraction bits are zero, so nearly all 25000 masked
  // draws are subnormal and the bound shows that path really ran.
  EXPECT_GT(subnormals, 20000);
}

TEST(RealText, NegativeZeroInfinityAndNaN) {
  // -0.0 prints as 0.0 and so reads back as +0.0.
  double parsed = 1.0;
  ASSERT_EQ(string_to_rtk_real(real_text(-0.0).c_str(), &parsed, nullptr), 1);
  EXPECT_EQ(std::bit_cast<uint64_t>(parsed), 0u);

  // The text of an infinity is refused; the value stays.
  for (double inf : {HUGE_VAL, -HUGE_VAL}) {
    parsed = 7.0;
    // Infinity prints as inf.0 or -inf.0, yet the reader refuses that text, so infinities do not
    // round-trip.
    EXPECT_EQ(string_to_rtk_real(real_text(inf).c_str(), &parsed, nullptr), 0);
    EXPECT_EQ(parsed, 7.0);
  }

  // A NaN reads back as a NaN, without its payload, and its whole text is taken.
  for (uint64_t bits : {0x7FF8000000012345ull, 0xFFF8000000000000ull}) {
    const std::string text = real_text(std::bit_cast<double>(bits));
    const char* end = nullptr;
    ASSERT_EQ(string_to_rtk_real(text.c_str(), &parsed, &end), 1) << text;
    EXPECT_TRUE(std::isnan(parsed)) << text;
    // The second pattern has its top bit set, so the sign must survive even though the payload
    // does not.
    EXPECT_EQ(std::signbit(parsed), bits >> 63 == 1) << text;
    EXPECT_EQ(*end, '\0') << text;
  }
}

// Overflow in either direction and underflow to zero are refused like unreadable text, while the
// smallest subnormal and the largest subnormal are accepted exactly. Leading blanks are skipped,
// and reading stops at the first character that cannot continue a number, as in 1.5xyz ending at
// 3.
TEST(RealParsing, RefusesRangeErrorsButNotSubnormals) {
  const ParseCase<double> cases[] = {
      {"  1.5", 1, 1.5, 5},
      {"1.5xyz", 1, 1.5, 3},
      {"-2e-3", 1, -0.002, 5},
      {"4.9406564584124654e-324", 1, 5e-324, 23},
      {"2.2250738585072009e-308", 1, 2.2250738585072009e-308, 23},
      {"1e400", 0, 7, 0},
      {"-1e400", 0, 7, 0},
      {"1e-400", 0, 7, 0},  // underflow to zero
      {"inf", 0, 7, 0},
      {"abc", 0, 7, 0},
      {"", 0, 7, 0},
  };
  expect_parses(string_to_rtk_real, check_rtk_real_string, rtk_real{7}, cases);
}

// Texts are read with 0x or 0X hex, 0b binary and leading-zero octal. 017 gives 15 and 0778 stops
// at the 8 with 63, yet 08 and 099 read as decimal. Hex and octal texts up to 32 bits wrap into
// the signed range, so 0xFFFFFFFF and 037777777777 give -1; anything wider is refused, as is
// decimal outside INT32_MIN..INT32_MAX. After a sign no prefix is taken: -0x1 reads -0 and stops
// at the x. A bare prefix, a lone sign and a blank after the sign are refused.
TEST(IntParsing, ChecksTheThirtyTwoBitRangeInEveryBase) {
  const ParseCase<int32_t> cases[] = {
      {"  -12", 1, -12, 5},
      {"+5", 1, 5, 2},
      {"\t7,", 1, 7, 2},
      {"0x1f", 1, 31, 4},
      {"0X1F", 1, 31, 4},
      {"0b101", 1, 5, 5},
      {"017", 1, 15, 3},
      {"0778", 1, 63, 3},
      {"08", 1, 8, 2},
      {"099", 1, 99, 3},
      {"0", 1, 0, 1},
      {"12abc", 1, 12, 2},
      {"-0x1", 1, 0, 2},
      {"2147483647", 1, INT32_MAX, 10},
      {"-2147483648", 1, INT32_MIN, 11},
      {"0xFFFFFFFF", 1, -1, 10},
      {"037777777777", 1, -1, 12},
      {"2147483648", 0, 7, 0},
      {"-2147483649", 0, 7, 0},
      {"99999999999999999999999", 0, 7, 0},
      {"0x100000000", 0, 7, 0},
      {"0b100000000000000000000000000000000", 0, 7, 0},
      {"0x", 0, 7, 0},
      {"0x-1", 0, 7, 0},
      {"0b", 0, 7, 0},
      {"0b2", 0, 7, 0},
      {"-", 0, 7, 0},
      {"- 5", 0, 7, 0},
      {"abc", 0, 7, 0},
      {"", 0, 7, 0},
  };
  expect_parses(string_to_rtk_int, check_rtk_int_string, rtk_int{7}, cases);
  // Every printed int, both extremes included, must read back to the same value.
  for (int32_t value : {0, 1, -1, 42, INT32_MAX, INT32_MIN, -123456789}) {
    int32_t parsed = 7;
    const std::string text = text_of(_Type_rtk_int_Utils.toText, &value);
    ASSERT_EQ(string_to_rtk_int(text.c_str(), &parsed, nullptr), 1) << text;
    EXPECT_EQ(parsed, value);
  }
}

// A text starting with t or f in either case is read, and the letters that follow are consumed, so
// falsehood ends at 9 and tRuE2 stops at the digit. Digits and other words are refused. When
// printing, only the byte 1 counts as true; 2 prints false.
TEST(BoolText, ReadsLettersAndPrintsOnlyOneAsTrue) {
  const ParseCase<rtk_bool> cases[] = {
      {"True", 1, 1, 4},  {"t", 1, 1, 1}, {"falsehood", 1, 0, 9}, {"  F, x", 1, 0, 3},
      {"tRuE2", 1, 1, 4}, {"1", 0, 7, 0}, {"yes", 0, 7, 0},       {"", 0, 7, 0},
  };
  expect_parses(string_to_rtk_bool, check_rtk_bool_string, rtk_bool{7}, cases);
  for (auto [byte, text] : {std::pair<rtk_bool, const char*>{1, "true"}, {0, "false"}, {2, "false"}}) {
    EXPECT_EQ(text_of(_Type_rtk_bool_Utils.toText, &byte), text);
  }
}

// A char prints as three pieces: an opening quote, the body and a closing quote. Zero, tab,
// newline and carriage return get short escapes, other bytes outside printable ASCII get two-digit
// lowercase \x escapes, and quotes and the backslash print bare.
TEST(CharText, PrintsThreePiecesWithEscapes) {
  struct Case {
    uint8_t byte;
    const char* text;
  };
  const Case cases[] = {
      {'A', "A"},      {0xE9, "\\xe9"}, {0, "\\0"},   {'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"},
      {0x1F, "\\x1f"}, {0x7F, "\\x7f"}, {'\\', "\\"}, {'\'', "'"},   {'"', "\""},
  };
  for (const Case& c : cases) {
    const auto value = static_cast<rtk_char>(c.byte);
    Pieces pieces;
    rtk_char_to_string(&value, collect_piece, &pieces);
    EXPECT_EQ(pieces.list, (std::vector<std::string>{"'", c.text, "'"})) << c.text;
  }
}

// Quotes are optional. Unquoted, one character or escape is read and the rest is left, so ab ends
// at 1 and \x4a1 takes only two hex digits. Because a backslash prints bare, a backslash followed
// by a quote reads as a backslash, and three quotes read as a quote character. A missing closing
// quote, two characters inside quotes, empty quotes, an unknown escape, a one-digit \x, a lone
// backslash and empty text are refused.
TEST(CharParsing, ReadsOneCharacterOptionallyQuoted) {
  const ParseCase<rtk_char> cases[] = {
      {"'\\x41'", 1, 'A', 6}, {"  'z'", 1, 'z', 5},  {"a", 1, 'a', 1},      {"ab", 1, 'a', 1},
      {"'\\''", 1, '\\', 3},  {"\\'", 1, '\\', 1},   {"'''", 1, '\'', 3},   {"\\n", 1, '\n', 2},
      {"'\\0'", 1, 0, 4},     {"\\x4a1", 1, 'J', 4}, {"'a", 0, '.', 0},     {"'ab'", 0, '.', 0},
      {"''", 0, '.', 0},      {"'\\q'", 0, '.', 0},  {"'\\x4'", 0, '.', 0}, {"\\", 0, '.', 0},
      {"", 0, '.', 0},        {"'", 0, '.', 0},
  };
  // A quoted character needs its closing quote, end pointer or not.
  expect_parses(string_to_rtk_char, check_rtk_char_string, rtk_char{'.'}, cases);
}

// Every one of the 256 bytes must read back from its printed form and consume all of it, so the
// printer and the char reader agree on every escape.
TEST(CharText, EveryByteReadsBackAsPrinted) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto value = static_cast<rtk_char>(byte);
    const std::string text = text_of(_Type_rtk_char_Utils.toText, &value);
    rtk_char parsed = 0;
    const char* end = nullptr;
    ASSERT_EQ(string_to_rtk_char(text.c_str(), &parsed, &end), 1) << text;
    EXPECT_EQ(parsed, value) << text;
    EXPECT_EQ(end, text.c_str() + text.size()) << text;
  }
}

// One comparison row: tolerance may be null, result is the expected return and flags the bits
// expected through the flags pointer.
struct RealComparison {
  double a, b;
  const RealTolerance* tolerance;
  int32_t result;
  int32_t flags;
};

// The second field of a tolerance selects relative (1) or absolute (0) use of the first field: a
// gap of 0.05 is inside 0.1 absolute but outside 1% relative. A NaN in b, or on both sides,
// returns 1 with GREATER and DIFFERENT. AT_LIMIT appears for 1.0 against itself with no tolerance
// and for 1.0 against the next double under 1e-16, but not for 0.0 against -0.0.
TEST(RealComparison, AppliesAbsoluteAndRelativeTolerance) {
  const RealTolerance absolute{0.1, 0};
  const RealTolerance relative{0.01, 1};
  const RealTolerance tiny{1e-16, 0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double above1 = std::nextafter(1.0, 2.0);
  const RealComparison cases[] = {
      {1.0, 1.05, &absolute, 0, COMPARE_EQUAL},
      {1.0, 1.05, &relative, -1, COMPARE_LESS | COMPARE_DIFFERENT},
      {1.05, 1.0, &relative, 1, COMPARE_GREATER | COMPARE_DIFFERENT},
      {1.0, 1.0, nullptr, 0, COMPARE_EQUAL | COMPARE_AT_LIMIT},
      {0.0, -0.0, nullptr, 0, COMPARE_EQUAL},
      {1.0, above1, &tiny, -1, COMPARE_LESS | COMPARE_DIFFERENT | COMPARE_AT_LIMIT},
      {1.0, nan, nullptr, 1, COMPARE_GREATER | COMPARE_DIFFERENT},
      {nan, nan, &absolute, 1, COMPARE_GREATER | COMPARE_DIFFERENT},
      {inf, inf, nullptr, 0, COMPARE_EQUAL},
      {-inf, inf, nullptr, -1, COMPARE_LESS | COMPARE_DIFFERENT},
  };
  for (const RealComparison& c : cases) {
    int32_t flags = 0;
    EXPECT_EQ(predef_compare_rtk_real(&flags, c.a, c.b, c.tolerance), c.result) << c.a << " " << c.b;
    EXPECT_EQ(flags, c.flags) << c.a << " " << c.b;
  }
}

// Only the int comparison reports LESS or GREATER. Bool, char and enum report only DIFFERENT and
// return -1 whenever the values differ, even when a is the larger ('b' against 'a', enum 2 against
// 1). Bool bytes 1 and 2 count as different.
TEST(Comparisons, OrderOnlyIntegersAndNameDifferences) {
  struct Case {
    int32_t (*compare)(int32_t*, int32_t, int32_t);
    int32_t a, b;
    int32_t result;
    int32_t flags;
  };
  auto bool_compare = [](int32_t* f, int32_t a, int32_t b) {
    return predef_compare_rtk_bool(f, static_cast<rtk_bool>(a), static_cast<rtk_bool>(b));
  };
  auto char_compare = [](int32_t* f, int32_t a, int32_t b) {
    return predef_compare_rtk_char(f, static_cast<rtk_char>(a), static_cast<rtk_char>(b));
  };
  const Case cases[] = {
      {predef_compare_rtk_int, 1, 2, -1, COMPARE_LESS | COMPARE_DIFFERENT},
      {predef_compare_rtk_int, 2, 1, 1, COMPARE_GREATER | COMPARE_DIFFERENT},
      {predef_compare_rtk_int, 5, 5, 0, COMPARE_EQUAL},
      {bool_compare, 1, 2, -1, COMPARE_DIFFERENT},
      {bool_compare, 0, 0, 0, COMPARE_EQUAL},
      {char_compare, 'b', 'a', -1, COMPARE_DIFFERENT},
      {predef_compare_enum, 2, 1, -1, COMPARE_DIFFERENT},
  };
  for (const Case& c : cases) {
    int32_t flags = COMPARE_AT_LIMIT;  // flags accumulate
    EXPECT_EQ(c.compare(&flags, c.a, c.b), c.result);
    EXPECT_EQ(flags, c.flags | COMPARE_AT_LIMIT);
    // A null flags pointer is accepted and gives the same result.
    EXPECT_EQ(c.compare(nullptr, c.a, c.b), c.result);
  }

  // The family comparison names a differing variable when name, emit and user are given.
  const int32_t one = 1, two = 2;
  Pieces names;
  compare_rtk_int(nullptr, &one, &two, nullptr, "x", collect_piece, &names);
  compare_rtk_int(nullptr, &one, &one, nullptr, "y", collect_piece, &names);
  compare_rtk_int(nullptr, &one, &two, nullptr, "", collect_piece, &names);
  compare_rtk_int(nullptr, &one, &two, nullptr, "z", collect_piece, nullptr);
  // Only the first call names a variable: the second compares equal, the third has an empty name
  // and the fourth has no user pointer.
  EXPECT_EQ(names.list, std::vector<std::string>{"x"});
}

// Bool 2 converts to 0.0, matching its false printout, and char -5 stays -5. Real to long
// truncates toward zero and refuses NaN, infinity and any value outside the int32 range after
// truncation, leaving the result at 99.
TEST(NumericConversions, FollowTheTypeAndRefuseWhatHasNoInteger) {
  const rtk_bool two = 2;
  const rtk_char minus = -5;
  double d = 0;
  int32_t l = 0;
  EXPECT_EQ(rtk_bool_to_double(&two, &d), 1);
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(rtk_char_to_long(&minus, &l), 1);
  EXPECT_EQ(l, -5);

  struct Case {
    double value;
    int32_t ok;
    int32_t result;  // starts at 99
  };
  const Case cases[] = {
      {2.9, 1, 2},
      {-2.9, 1, -2},
      {2147483647.9, 1, INT32_MAX},
      {-2147483648.9, 1, INT32_MIN},
      {2147483648.0, 0, 99},
      {-2147483649.0, 0, 99},
      {std::numeric_limits<double>::quiet_NaN(), 0, 99},
      {HUGE_VAL, 0, 99},
  };
  for (const Case& c : cases) {
    int32_t result = 99;
    EXPECT_EQ(rtk_real_to_long(&c.value, &result), c.ok) << c.value;
    EXPECT_EQ(result, c.result) << c.value;
  }
}

// Each record reports its byte size and a one-letter signature and allows both double and long
// conversion. Values go through a zeroed 8-byte buffer, aligned for the largest type, the real.
// setDefault must leave every byte zero, and fromText refuses a null value pointer or a null text.
TEST(PredefinedRecords, DescribeTheirType) {
  struct Case {
    const TypeUtils* utils;
    int32_t size;
    const char* signature;
    const char* text;  // valid text of a non-default value
  };
  const Case cases[] = {
      {&_Type_rtk_bool_Utils, 1, "B", "true"},
      {&_Type_rtk_char_Utils, 1, "C", "'x'"},
      {&_Type_rtk_int_Utils, 4, "I", "-3"},
      {&_Type_rtk_real_Utils, 8, "R", "2.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.utils->size, c.size);
    Pieces signature;
    c.utils->signature(collect_piece, &signature);
    EXPECT_EQ(signature.joined(), c.signature);
    EXPECT_EQ(c.utils->doubleAllowed(), 1);
    EXPECT_EQ(c.utils->longAllowed(), 1);

    // Parse through the record, print back, then reset to the default (all zero bytes).
    alignas(8) unsigned char value[8] = {};
    EXPECT_EQ(c.utils->checkText(c.text, nullptr), 1);
    EXPECT_EQ(c.utils->fromText(c.text, value, nullptr), 1);
    EXPECT_EQ(text_of(c.utils->toText, value), c.text);
    EXPECT_EQ(c.utils->setDefault(value), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(value), 8), std::string(8, '\0'));
    EXPECT_EQ(c.utils->fromText(c.text, nullptr, nullptr), 0);
    EXPECT_EQ(c.utils->fromText(nullptr, value, nullptr), 0);
  }
}

}  // namespace
