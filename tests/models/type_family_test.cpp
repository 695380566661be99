// Generated enumeration and array types made with the family macros, used through their
// records as a simulator uses them.

#include "sample_types.h"
#include "value_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Joins, in order, every piece the record's signature function hands to collect_piece, so a whole
// signature compares as one string.
std::string signature_of(const TypeUtils& utils) {
  Pieces pieces;
  utils.signature(collect_piece, &pieces);
  return pieces.joined();
}

TEST(GeneratedTypes, RecordsDescribeTheirTypes) {
  struct Case {
    const TypeUtils* utils;
    int32_t size;
    const char* signature;
    // 1 where the record allows both conversions and 0 where it allows neither; only the
    // enumeration row has 1.
    int32_t numeric;  // double and long conversions allowed
  };
  const Case cases[] = {
      {&_Type_sample_mode_Utils, 4, "E|Pkg::off|off|Pkg::nominal|nominal|Pkg::failsoft|failsoft", 1},
      {&_Type_array_int_3_Utils, 12, "(I,I,I)", 0},
      {&_Type_array_real_2_Utils, 16, "(R,R)", 0},
      {&_Type_array_array_int_3_2_Utils, 24, "((I,I,I),(I,I,I))", 0},
      {&_Type_array_sample_mode_2_Utils, 8,
       "(E|Pkg::off|off|Pkg::nominal|nominal|Pkg::failsoft|failsoft,"
       "E|Pkg::off|off|Pkg::nominal|nominal|Pkg::failsoft|failsoft)",
       0},
  };
  // A record's size is the bytes of one value: 4 for the enumeration and for each int, 8 for each
  // real, so the 3 by 2 int array gives 24.
  for (const Case& c : cases) {
    EXPECT_EQ(c.utils->size, c.size) << c.signature;
    EXPECT_EQ(signature_of(*c.utils), c.signature);
    EXPECT_EQ(c.utils->doubleAllowed(), c.numeric) << c.signature;
    EXPECT_EQ(c.utils->longAllowed(), c.numeric) << c.signature;
  }
  EXPECT_EQ(sample_mode_nb_values, 6);
}

TEST(GeneratedTypes, TextReadsBackThroughTheRecords) {
  struct Case {
    const TypeUtils* utils;
    const char* text;     // as parsed
    const char* printed;  // as printed afterwards
  };
  const Case cases[] = {
      {&_Type_sample_mode_Utils, "  nominal", "Pkg::nominal"},
      {&_Type_sample_mode_Utils, "Pkg::failsoft", "Pkg::failsoft"},
      {&_Type_array_int_3_Utils, "(1, -2, 0x10)", "(1, -2, 16)"},
      {&_Type_array_real_2_Utils, "{1: 1e-320}", "(0.0, 9.9998886718268301e-321)"},
      {&_Type_array_real_2_Utils, "(nan, 2)", "(nan.0, 2.0)"},
      {&_Type_array_array_int_3_2_Utils, "((1, 2, 3), {2: 9})", "((1, 2, 3), (0, 0, 9))"},
      {&_Type_array_array_int_3_2_Utils, "{1: (4, 5, 6)}", "((0, 0, 0), (4, 5, 6))"},
      {&_Type_array_sample_mode_2_Utils, "(off, failsoft)", "(Pkg::off, Pkg::failsoft)"},
  };
  for (const Case& c : cases) {
    // 32 bytes aligned to 8 hold the largest value here, 24 bytes; zeroing the whole buffer lets
    // the memcmp below compare all of it, unused tail included.
    alignas(8) unsigned char value[32] = {};
    const char* end = nullptr;
    ASSERT_EQ(c.utils->fromText(c.text, value, &end), 1) << c.text;
    // The parse must consume the whole text, so end is left on the terminator.
    EXPECT_EQ(*end, '\0') << c.text;
    EXPECT_EQ(c.utils->checkText(c.text, nullptr), 1) << c.text;
    const std::string printed = text_of(c.utils->toText, value);
    EXPECT_EQ(printed, c.printed);
    // What is printed reads back to the same bytes.
    alignas(8) unsigned char again[32] = {};
    // Parsing the printed form into a second zeroed buffer and comparing bytes shows printing
    // loses nothing, brace forms included, where {2: 9} sets element 2 and leaves the others zero.
    ASSERT_EQ(c.utils->fromText(printed.c_str(), again, nullptr), 1) << printed;
    EXPECT_EQ(std::memcmp(value, again, sizeof value), 0) << printed;
  }
}

TEST(GeneratedTypes, RefusedTextLeavesEnumerationsUnchanged) {
  for (const char* text : {"", "Pkg::", "?", "1", "nomina"}) {
    // Starting from 2 shows that a refused parse writes nothing into the value.
    sample_mode mode = 2;
    EXPECT_EQ(string_to_sample_mode(text, &mode, nullptr), 0) << text;
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(check_sample_mode_string(text, nullptr), 0) << text;
  }
  sample_mode mode = 0;
  const char* end = nullptr;
  // A text that begins with a known name is accepted: "offset" reads as off, and end is left on
  // the unread "set".
  EXPECT_EQ(string_to_sample_mode("offset", &mode, &end), 1);
  EXPECT_STREQ(end, "set");
  const sample_mode unknown = 7;
  // 7 names no value of the enumeration, so printing it gives "?".
  EXPECT_EQ(text_of(sample_mode_to_string, &unknown), "?");
}

TEST(GeneratedTypes, NumbersAndDefaults) {
  const sample_mode mode = 2;
  double d = 0;
  int32_t l = 0;
  EXPECT_EQ(sample_mode_to_double(&mode, &d), 1);
  EXPECT_EQ(d, 2.0);
  EXPECT_EQ(sample_mode_to_long(&mode, &l), 1);
  EXPECT_EQ(l, 2);

  array_real_2 reals = {1.5, 2.5};
  // Arrays refuse the number conversion with 0, and d keeps the 2.0 written by the enumeration's
  // conversion above.
  EXPECT_EQ(array_real_2_to_double(&reals, &d), 0);
  EXPECT_EQ(d, 2.0);

  array_array_int_3_2 nested = {{1, 2, 3}, {4, 5, 6}};
  // Defaulting zeroes every element of the nested array and sets the enumeration to 0.
  EXPECT_EQ(set_array_array_int_3_2_default_value(&nested), 1);
  const array_array_int_3_2 zero = {};
  EXPECT_EQ(std::memcmp(nested, zero, sizeof zero), 0);
  sample_mode defaulted = 2;
  EXPECT_EQ(set_sample_mode_default_value(&defaulted), 1);
  EXPECT_EQ(defaulted, 0);
}

TEST(GeneratedTypes, ComparisonsNameNestedElements) {
  const array_array_int_3_2 a = {{1, 2, 3}, {4, 5, 6}};
  struct Case {
    array_array_int_3_2 b;
    std::vector<std::string> names;
  };
  // A name goes to the widest element whose parts all differ: one cell gives m[1][2], a whole row
  // gives m[1], everything gives m, and equal values give no name.
  const Case cases[] = {
      {{{1, 2, 3}, {4, 5, 0}}, {"m[1][2]"}},
      {{{1, 2, 3}, {0, 0, 0}}, {"m[1]"}},  // the whole row differs
      {{{0, 0, 0}, {0, 0, 0}}, {"m"}},
      {{{1, 2, 3}, {4, 5, 6}}, {}},
  };
  for (const Case& c : cases) {
    int32_t flags = 0;
    Pieces names;
    compare_array_array_int_3_2(&flags, &a, &c.b, nullptr, "m", collect_piece, &names);
    EXPECT_EQ(names.list, c.names);
  }

  // Reals in arrays compare with the tolerance handed down.
  const array_real_2 x = {1.0, 2.0}, y = {1.05, 2.0};
  // With 0.1 allowed, 1.0 against 1.05 counts as equal only; the same pair with a null tolerance
  // sets both bits.
  const RealTolerance tolerance{0.1, 0};
  int32_t flags = 0;
  compare_array_real_2(&flags, &x, &y, &tolerance, "r", nullptr, nullptr);
  EXPECT_EQ(flags & (COMPARE_EQUAL | COMPARE_DIFFERENT), COMPARE_EQUAL);
  flags = 0;
  compare_array_real_2(&flags, &x, &y, nullptr, "r", nullptr, nullptr);
  EXPECT_EQ(flags & (COMPARE_EQUAL | COMPARE_DIFFERENT), COMPARE_EQUAL | COMPARE_DIFFERENT);

  // Enumerations differ without order.
  const sample_mode on = 1, off = 0;
  // Cleared so that the check sees only the bits of this compare.
  flags = 0;
  Pieces names;
  compare_sample_mode(&flags, &on, &off, nullptr, "mode", collect_piece, &names);
  // Exactly COMPARE_DIFFERENT: no other bit is set for two distinct enumeration values.
  EXPECT_EQ(flags, COMPARE_DIFFERENT);
  EXPECT_EQ(names.list, std::vector<std::string>{"mode"});
}

}  // namespace
