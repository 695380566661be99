/*
 * Exercises the generic text converters on the int type utilities and a sample record. It covers
 * token scanning, single values, arrays in the positional "(a, b)" and indexed "{i: v}" forms, and
 * records printed positionally but read positionally or by member name. It also covers enumeration
 * names and comparisons that report differing names. Output is gathered through collect_piece into
 * Pieces. Each parser is called again with a null destination or end pointer and must return the
 * same result. Comparisons OR their COMPARE_ flags into a word the caller owns.
 */
#include "converters.h"
#include "sample_types.h"
#include "value_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

TEST(NextToken, EndsTheValueAtTheSeparatorOfItsOwnLevel) {
  struct Case {
    const char* text;
    size_t end;
  };
  // end is the offset NextToken returns: the first comma or unmatched closing bracket at nesting
  // depth zero, or else the terminator. Brackets nest, so "(1, 2), 3" stops at 6. An unterminated
  // string or character literal runs to the terminator and no further.
  const Case cases[] = {
      {"1, 2", 1},
      {"abc", 3},
      {")", 0},
      {"(1, 2), 3", 6},
      {"{a: (1, 2)}, x", 11},
      {"\"a,b)\", c", 6},     // a quoted string is one value
      {"\"a\\\",b\", c", 7},  // with an escaped quote inside
      {"',', y", 3},          // a quoted character is one value
      {"'\\', y", 3},         // quote, backslash, quote
      {"'", 1},               // the terminator is never taken literally
      {"\"ab\\", 4},
      {"\"open, x", 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextToken(c.text), c.text + c.end) << c.text;
  }
  EXPECT_EQ(NextToken(nullptr), nullptr);
}

TEST(StringToType, ParsesOneValueBetweenBlanks) {
  struct Case {
    const char* text;
    int32_t ok;
    int32_t value;  // starts at 99
    size_t end;
  };
  // Parsing stops right after the value, before any trailing blanks, so "  42 , x" ends at 4.
  // "n/a" succeeds and leaves the value untouched. Empty text, a lone separator or an unreadable
  // token fail and also leave 99.
  const Case cases[] = {
      {"  42 , x", 1, 42, 4}, {"n/a, x", 1, 99, 3}, {" n/a  )", 1, 99, 4},
      {"12x, 3", 1, 12, 2},  // the parser stopped inside the value
      {"", 0, 99, 0},         {"  , 1", 0, 99, 0},  {"x", 0, 99, 0},
  };
  for (const Case& c : cases) {
    int32_t value = 99;
    const char* end = nullptr;
    EXPECT_EQ(StringToType(c.text, &value, &_Type_rtk_int_Utils, &end), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    if (c.ok) {
      EXPECT_EQ(end, c.text + c.end) << c.text;
    }
    EXPECT_EQ(StringToType(c.text, &value, &_Type_rtk_int_Utils, nullptr), c.ok) << c.text;
  }
  int32_t value = 0;
  // Without type utilities nothing can be parsed, so the call returns 0.
  EXPECT_EQ(StringToType("1", &value, nullptr, nullptr), 0);
}

TEST(StringToArray, ReadsPositionalAndIndexedForms) {
  struct Case {
    const char* text;
    int32_t ok;
    std::array<int32_t, 3> values;  // start as 10, 20, 30
  };
  // Blanks may surround elements and brackets, but an index needs its colon right after it, so "{2
  // : 7}" fails. Failure does not roll back: "(1; 2, 3)" stores 1 and then fails at the semicolon.
  // Indexes outside 0 to 2, an index too large for any integer, empty brackets and square brackets
  // all fail.
  const Case cases[] = {
      {"(1, 2, 3)", 1, {1, 2, 3}},    {" ( 1 ,2\t, 3 ) tail", 1, {1, 2, 3}},
      {"{2: 7}", 1, {10, 20, 7}},     {"{ 2:7 , 0:5 }", 1, {5, 20, 7}},
      {"(1, n/a, 3)", 1, {1, 20, 3}}, {"{1: n/a}", 1, {10, 20, 30}},
      {"()", 0, {10, 20, 30}},        {"(1, 2)", 0, {1, 2, 30}},
      {"(1, 2, 3, 4)", 0, {1, 2, 3}}, {"(1, 2, x)", 0, {1, 2, 30}},  // parsed elements keep their new values
      {"(1; 2, 3)", 0, {1, 20, 30}},  {"(1, 2, 3", 0, {1, 2, 3}},
      {"{3: 1}", 0, {10, 20, 30}},    {"{-1: 1}", 0, {10, 20, 30}},
      {"{2 : 7}", 0, {10, 20, 30}},   {"{99999999999999999999: 1}", 0, {10, 20, 30}},
      {"{}", 0, {10, 20, 30}},        {"{1: 2", 0, {10, 2, 30}},
      {"[1, 2, 3]", 0, {10, 20, 30}}, {"", 0, {10, 20, 30}},
  };
  for (const Case& c : cases) {
    std::array<int32_t, 3> values{10, 20, 30};
    const char* end = nullptr;
    EXPECT_EQ(StringToArray(c.text, values.data(), &_Type_rtk_int_Utils, 3, 4, &end), c.ok) << c.text;
    EXPECT_EQ(values, c.values) << c.text;
    if (c.ok) {  // just after the closing bracket
      const std::string text = c.text;
      // find_last_of picks the final bracket, so for " ( 1 ,2\t, 3 ) tail" end must point at "
      // tail".
      EXPECT_EQ(std::string(end), text.substr(text.find_last_of(")}") + 1)) << c.text;
    }
    // Without an address the text is checked only; without an end pointer it still parses.
    EXPECT_EQ(StringToArray(c.text, nullptr, &_Type_rtk_int_Utils, 3, 4, nullptr), c.ok) << c.text;
  }
}

TEST(ArrayToString, EmitsPositionalPieces) {
  const std::array<int32_t, 3> values{1, 2, 3};
  Pieces pieces;
  // The array is emitted as separate pieces, with brackets, each element and ", " between
  // elements, in that order.
  EXPECT_EQ(ArrayToString(values.data(), _Type_rtk_int_Utils.toText, 3, 4, collect_piece, &pieces), 1);
  EXPECT_EQ(pieces.list, (std::vector<std::string>{"(", "1", ", ", "2", ", ", "3", ")"}));
}

SampleRecord sample_record() {
  SampleRecord r{};
  r.count = 3;
  r.level = 1.5;
  r.on = 1;
  r.history[0] = 7;
  r.history[1] = 8;
  r.history[2] = 9;
  return r;
}

std::string structure_text(const SampleRecord& r) {
  Pieces pieces;
  StructureToString(&r, kSampleRecordMembers, 4, collect_piece, &pieces);
  return pieces.joined();
}

TEST(StructureText, PrintsPositionallyAndReadsEveryForm) {
  const SampleRecord original = sample_record();
  EXPECT_EQ(structure_text(original), "(3, 1.5, true, (7, 8, 9))");

  // The signature lists the members' own signatures in order, nested ones whole.
  Pieces signature;
  get_structure_signature(kSampleRecordMembers, 4, collect_piece, &signature);
  EXPECT_EQ(signature.joined(), "(I,R,B,(I,I,I))");

  struct Case {
    const char* text;
    int32_t ok;
    const char* result;  // the record printed after parsing into a copy of the original
  };
  // Each case starts from a copy of the original, so members the text skips or never reaches keep
  // their values. A member name must match exactly and be followed directly by a colon. 'f' reads
  // as false, and a nested member accepts the indexed array form. A repeated member is parsed
  // twice, and the later value wins.
  const Case cases[] = {
      {"(4, 2.5, false, (1, 2, 3))", 1, "(4, 2.5, false, (1, 2, 3))"},
      {"{level: 2.5, on: f}", 1, "(3, 2.5, false, (7, 8, 9))"},
      {"{history: {1: 0}}", 1, "(3, 1.5, true, (7, 0, 9))"},
      {"(n/a, n/a, n/a, n/a)", 1, "(3, 1.5, true, (7, 8, 9))"},
      {"(4, 2.5, false)", 0, "(4, 2.5, false, (7, 8, 9))"},
      {"{lev: 1}", 0, "(3, 1.5, true, (7, 8, 9))"},
      {"{levelx: 1}", 0, "(3, 1.5, true, (7, 8, 9))"},
      {"{level : 1}", 0, "(3, 1.5, true, (7, 8, 9))"},
      {"{level}", 0, "(3, 1.5, true, (7, 8, 9))"},
      {"{count: 1, count: 2}", 1, "(2, 1.5, true, (7, 8, 9))"},
  };
  for (const Case& c : cases) {
    SampleRecord r = original;
    EXPECT_EQ(StringToStructure(c.text, &r, kSampleRecordMembers, 4, nullptr), c.ok) << c.text;
    EXPECT_EQ(structure_text(r), c.result) << c.text;
  }
}

// Names reported by a comparison of two int arrays named `name` differing at `differing`.
std::vector<std::string> differing_array_names(std::vector<int> differing, const char* name, int32_t* flags) {
  // Each listed index of b gets 10 added, so those elements of a compare less than b's.
  std::array<int32_t, 3> a{1, 2, 3};
  std::array<int32_t, 3> b = a;
  for (int i : differing)
    b[i] += 10;
  Pieces names;
  ArrayComparison(flags, a.data(), b.data(), _Type_rtk_int_Utils.compare, 3, 4, nullptr, name, collect_piece,
                  &names);
  return names.list;
}

TEST(ArrayComparison, NamesDifferingElementsOrTheWholeArray) {
  using Names = std::vector<std::string>;
  struct Case {
    std::vector<int> differing;
    const char* name;
    Names names;
    int32_t flags;
  };
  // When only some elements differ, each differing one is named with its index and COMPARE_EQUAL
  // is set for the rest. When all of them differ, only the array name is emitted, and an empty
  // name then emits nothing. A null name gives a bare "[1]".
  const Case cases[] = {
      {{2}, "v", {"v[2]"}, COMPARE_EQUAL | COMPARE_DIFFERENT | COMPARE_LESS},
      {{0, 2}, "v", {"v[0]", "v[2]"}, COMPARE_EQUAL | COMPARE_DIFFERENT | COMPARE_LESS},
      {{0, 1, 2}, "v", {"v"}, COMPARE_DIFFERENT | COMPARE_LESS},
      {{}, "v", {}, COMPARE_EQUAL},
      {{1}, nullptr, {"[1]"}, COMPARE_EQUAL | COMPARE_DIFFERENT | COMPARE_LESS},
      {{0, 1, 2}, "", {}, COMPARE_DIFFERENT | COMPARE_LESS},
  };
  for (const Case& c : cases) {
    int32_t flags = 0;
    EXPECT_EQ(differing_array_names(c.differing, c.name, &flags), c.names);
    EXPECT_EQ(flags, c.flags);
  }
  // Flags accumulate in the caller's word, with or without an emit function.
  int32_t flags = COMPARE_AT_LIMIT;
  // Element 1 is 2 in a against 0 in b, which adds COMPARE_GREATER to COMPARE_EQUAL and
  // COMPARE_DIFFERENT. The preset COMPARE_AT_LIMIT stays set.
  std::array<int32_t, 2> a{1, 2}, b{1, 0};
  ArrayComparison(&flags, a.data(), b.data(), _Type_rtk_int_Utils.compare, 2, 4, nullptr, "v", nullptr,
                  nullptr);
  EXPECT_EQ(flags, COMPARE_AT_LIMIT | COMPARE_EQUAL | COMPARE_DIFFERENT | COMPARE_GREATER);
}

TEST(StructureComparison, NamesMembersDownToNestedElements) {
  const SampleRecord a = sample_record();
  struct Case {
    void (*change)(SampleRecord&);
    std::vector<std::string> names;
  };
  // Names reach down to the smallest differing part and follow member declaration order, not the
  // order of the changes. When every member differs, the record is named as a whole.
  const Case cases[] = {
      {[](SampleRecord& r) { r.level = 9.0; }, {"s.level"}},
      {[](SampleRecord& r) { r.history[1] = 0; }, {"s.history[1]"}},
      {[](SampleRecord& r) {
         r.on = 0;
         r.count = 0;
       },
       {"s.count", "s.on"}},
      {[](SampleRecord& r) { r = SampleRecord{}; }, {"s"}},
  };
  for (const Case& c : cases) {
    SampleRecord b = a;
    c.change(b);
    Pieces names;
    int32_t flags = 0;
    StructureComparison(&flags, &a, &b, kSampleRecordMembers, 4, nullptr, "s", collect_piece, &names);
    EXPECT_EQ(names.list, c.names);
    EXPECT_TRUE(flags & COMPARE_DIFFERENT);
  }
  // The tolerance reaches the real members.
  SampleRecord b = a;
  b.level = 1.55;
  const RealTolerance tolerance{0.1, 0};
  int32_t flags = 0;
  StructureComparison(&flags, &a, &b, kSampleRecordMembers, 4, &tolerance, "s", nullptr, nullptr);
  // 1.5 and 1.55 lie within the 0.1 tolerance, so only COMPARE_EQUAL is required. COMPARE_AT_LIMIT
  // is masked out so that the check holds whether or not it is set.
  EXPECT_EQ(flags & ~COMPARE_AT_LIMIT, COMPARE_EQUAL);
}

TEST(Enumerations, PrintTheFirstNameAndReadTheLongestPrefix) {
  constexpr NameValuePair pairs[] = {{"Pkg::off", 0}, {"off", 0},           {"Pkg::nominal", 1},
                                     {"nominal", 1},  {"Pkg::failsoft", 2}, {"failsoft", 2}};
  // EnumToString prints the first name listed for a value, which is the qualified one here, and
  // "?" for a value no pair has.
  for (auto [value, name] : {std::pair{1, "Pkg::nominal"}, std::pair{0, "Pkg::off"}, std::pair{7, "?"}}) {
    Pieces pieces;
    EnumToString(value, pairs, 6, collect_piece, &pieces);
    EXPECT_EQ(pieces.list, std::vector<std::string>{name});
  }

  struct Case {
    const char* text;
    int32_t ok;
    int32_t value;  // starts at 5
    size_t end;
  };
  // Leading blanks are skipped and the longest listed name that prefixes the text is taken. So
  // "offset" reads as "off" and ends at 3, and "Pkg::offset" ends at 8. A bare "Pkg::" or a
  // partial name fails and leaves 5.
  const Case cases[] = {
      {"nominal", 1, 1, 7},     {"Pkg::nominal", 1, 1, 12}, {"  failsoft)", 1, 2, 10}, {"offset", 1, 0, 3},
      {"Pkg::offset", 1, 0, 8}, {"Pkg::", 0, 5, 0},         {"nomina", 0, 5, 0},       {"", 0, 5, 0},
  };
  for (const Case& c : cases) {
    int32_t value = 5;
    const char* end = nullptr;
    EXPECT_EQ(StringToEnum(c.text, &value, pairs, 6, &end), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    if (c.ok) {
      EXPECT_EQ(end, c.text + c.end) << c.text;
    }
    EXPECT_EQ(StringToEnum(c.text, nullptr, pairs, 6, nullptr), c.ok) << c.text;
  }
}

TEST(ConverterTable, HoldsTheRoutinesAndTheRealFormat) {
  // "%.17g" prints enough significant digits for a double to read back as the same value.
  EXPECT_STREQ(converter.realFormat, "%.17g");
  const std::array<int32_t, 3> values{4, 5, 6};
  Pieces pieces;
  converter.arrayToString(values.data(), _Type_rtk_int_Utils.toText, 3, 4, collect_piece, &pieces);
  EXPECT_EQ(pieces.joined(), "(4, 5, 6)");
  int32_t mode = 0;
  EXPECT_EQ(converter.stringToEnum("b", &mode, std::array{NameValuePair{"b", 3}}.data(), 1, nullptr), 1);
  EXPECT_EQ(mode, 3);
}

}  // namespace
