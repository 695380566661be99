/*
 * Checks how the type routines defer to a TypeConversionTable installed in the global
 * pSim...VTable pointers. One global FakeTable answers the table's query calls from a set of
 * pairs. It records the kinds, pointers and values the library passes to convert, fromText and
 * compare, and returns configurable results. SetUp resets that state and TearDown clears every
 * pointer a test sets, so each test starts with no custom table. Below version 2 a bool reaches
 * the table as a 32-bit copy and compare stores its result through its first argument, while
 * enumerations and arrays pass their own storage.
 */
#include "sample_types.h"
#include "type_utils.h"
#include "value_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

// A simulator's conversion table that answers the queries listed in `answers` and records
// what the library hands it.
struct FakeTable {
  // Pairs for which fake_query answers 1. Any other query answers 0, and the type then does the
  // work itself.
  std::set<std::pair<int32_t, int32_t>> answers;
  // convert
  int32_t convert_kind = 0;
  const void* convert_value = nullptr;
  bool capture_int = false;  // the argument points to a 32-bit integer: keep its value
  int32_t converted_int = 0;
  const char* text = "custom";
  double double_result = 6.5;
  float float_result = 5.5f;
  int32_t int_result = 4;
  // from text
  int32_t from_text_ok = 1;
  int32_t from_text_value = 1;
  // A version-1 table is given a 32-bit copy of a bool and a version-2 table the one-byte variable
  // itself, so the tests use 4 or 1 to match.
  size_t from_text_size = 4;  // bytes written to the output
  const void* from_text_out = nullptr;
  std::string from_text_input;
  // compare
  bool compare_stores_result = false;  // version 1: the first argument receives the result
  int32_t compare_result = 1;
  int compare_calls = 0;
  int tolerance_calls = 0;
  const void* compare_a = nullptr;
  int32_t compared_ints[2] = {};
};
FakeTable g_fake;

int32_t fake_query(int32_t a, int32_t b) { return g_fake.answers.count({a, b}) ? 1 : 0; }

// Returns the address of a result held in g_fake, chosen by kind. Any kind other than text, double
// or float gets int_result, 4.
void* fake_convert(int32_t kind, const void* value) {
  g_fake.convert_kind = kind;
  g_fake.convert_value = value;
  if (g_fake.capture_int)
    std::memcpy(&g_fake.converted_int, value, sizeof(int32_t));
  switch (kind) {
    case CONVERT_TEXT:
      return &g_fake.text;
    case CONVERT_DOUBLE:
      return &g_fake.double_result;
    case CONVERT_FLOAT:
      return &g_fake.float_result;
    default:
      return &g_fake.int_result;
  }
}

int32_t fake_from_text(int32_t, const char** text, void* out) {
  g_fake.from_text_input = *text;
  g_fake.from_text_out = out;
  if (g_fake.from_text_ok)
    std::memcpy(out, &g_fake.from_text_value, g_fake.from_text_size);
  return g_fake.from_text_ok;
}

// With compare_stores_result the first argument is used as a result slot and receives
// compare_result. Otherwise it is a flags word that gains COMPARE_DIFFERENT.
int32_t fake_compare(int32_t* flags_or_result, const void* a, const void* b) {
  ++g_fake.compare_calls;
  g_fake.compare_a = a;
  std::memcpy(&g_fake.compared_ints[0], a, sizeof(int32_t));
  std::memcpy(&g_fake.compared_ints[1], b, sizeof(int32_t));
  if (g_fake.compare_stores_result) {
    *flags_or_result = g_fake.compare_result;
  } else {
    *flags_or_result |= COMPARE_DIFFERENT;
  }
  return g_fake.compare_result;
}

int32_t fake_compare_with_tolerance(int32_t* flags, const void*, const void*, const RealTolerance*) {
  ++g_fake.tolerance_calls;
  *flags |= COMPARE_AT_LIMIT;
  return g_fake.compare_result;
}

// Tables below version 2 end before the tolerance field: allocate them that short, so that
// reading the field would be caught by the sanitizer build.
struct TableDeleter {
  void operator()(TypeConversionTable* t) const { std::free(t); }
};
using TablePtr = std::unique_ptr<TypeConversionTable, TableDeleter>;

// calloc zeroes the table, so any entry the fake does not set is null.
TablePtr make_table(uint32_t version) {
  const size_t size =
      version >= 2 ? sizeof(TypeConversionTable) : offsetof(TypeConversionTable, compareWithTolerance);
  auto* table = static_cast<TypeConversionTable*>(std::calloc(1, size));
  table->version = version;
  table->query = fake_query;
  table->convert = fake_convert;
  table->fromText = fake_from_text;
  table->compare = fake_compare;
  if (version >= 2)
    table->compareWithTolerance = fake_compare_with_tolerance;
  return TablePtr(table);
}

class CustomConversion : public ::testing::Test {
 protected:
  void SetUp() override { g_fake = FakeTable{}; }
  void TearDown() override {
    // The tables are freed at the end of each test, but these globals outlive them and must be
    // cleared before the next test.
    for (TypeConversionTable** slot : {&pSimBoolVTable, &pSimCharVTable, &pSimLongVTable, &pSimDoubleVTable,
                                       &pSimsample_modeVTable, &pSimarray_int_3VTable}) {
      *slot = nullptr;
    }
  }
};

TEST_F(CustomConversion, VersionOneBoolSeesTheStandardThirtyTwoBitCopy) {
  g_fake.answers = {{1, 0}};
  const TablePtr tables[] = {make_table(1), make_table(2)};
  for (const TablePtr& table : tables) {
    pSimBoolVTable = table.get();
    g_fake.capture_int = table->version == 1;
    // Version 1 receives a copy turned into 0 or 1, so the byte 2 arrives as 0. Version 2 receives
    // the byte's own address.
    for (rtk_bool byte : {rtk_bool{1}, rtk_bool{2}}) {
      EXPECT_EQ(text_of(rtk_bool_to_string, &byte), "custom");
      EXPECT_EQ(g_fake.convert_kind, CONVERT_TEXT);
      if (table->version == 1) {
        EXPECT_NE(g_fake.convert_value, &byte);
        EXPECT_EQ(g_fake.converted_int, byte == 1 ? 1 : 0);
      } else {
        EXPECT_EQ(g_fake.convert_value, &byte);
      }
    }
  }
  // A table that does not print values leaves printing to the type.
  g_fake.answers.clear();
  g_fake.convert_kind = 0;
  const rtk_bool on = 1;
  EXPECT_EQ(text_of(rtk_bool_to_string, &on), "true");
  EXPECT_EQ(g_fake.convert_kind, 0);
}

TEST_F(CustomConversion, FromTextGoesThroughTheTableFirst) {
  TablePtr v1 = make_table(1);
  pSimBoolVTable = v1.get();
  g_fake.answers = {{0, 1}};
  struct Case {
    int32_t table_ok;
    int32_t table_value;
    const char* text;
    rtk_bool expected;
  };
  const Case cases[] = {
      {1, 1, "  anything", 1},  // parsed into the copy, stored as true
      {1, 2, "anything", 0},    // only 1 reads as true
      {0, 1, "true", 1},        // the table fails: the type parses
      {0, 1, "false", 0},
  };
  // Whichever side parses, the end pointer moves to the end of the text, and a version-1 table
  // never writes into the variable itself.
  for (const Case& c : cases) {
    g_fake.from_text_ok = c.table_ok;
    g_fake.from_text_value = c.table_value;
    rtk_bool value = 7;
    const char* end = nullptr;
    EXPECT_EQ(string_to_rtk_bool(c.text, &value, &end), 1) << c.text;
    EXPECT_EQ(value, c.expected) << c.text;
    EXPECT_EQ(end, c.text + std::strlen(c.text)) << c.text;
    EXPECT_NE(g_fake.from_text_out, &value);
  }
  EXPECT_EQ(g_fake.from_text_input, "false");  // blanks were skipped before the table saw it

  // A version-2 table writes straight into the one-byte variable, so only one byte is copied.
  TablePtr v2 = make_table(2);
  pSimBoolVTable = v2.get();
  g_fake.from_text_ok = 1;
  g_fake.from_text_size = 1;
  rtk_bool value = 0;
  EXPECT_EQ(string_to_rtk_bool("x", &value, nullptr), 1);
  EXPECT_EQ(g_fake.from_text_out, &value);
  EXPECT_EQ(value, 1);

  g_fake.answers.clear();  // from text not offered: the type parses
  EXPECT_EQ(check_rtk_bool_string("x", nullptr), 0);
}

TEST_F(CustomConversion, NumericConversionsTakeTheFirstOfferedKind) {
  TablePtr table = make_table(2);
  pSimDoubleVTable = table.get();
  const double value = 1.0;
  struct Case {
    std::set<std::pair<int32_t, int32_t>> answers;
    int32_t double_ok;
    double double_result;
    int32_t long_ok;
    int32_t long_kind;
  };
  // The first case yields the double result 6.5 and kind CONVERT_INT_4. The second yields the
  // float result 5.5 and CONVERT_INT_3. The third yields the int result 4, read as 4.0. The long
  // result is always the fake's 4. When no pair offers a numeric kind, both conversions and their
  // allowed checks fail and leave 0.
  const Case cases[] = {
      {{{0, 6}, {0, 5}, {0, 4}}, 1, 6.5, 1, CONVERT_INT_4},
      {{{0, 5}, {0, 3}}, 1, 5.5, 1, CONVERT_INT_3},
      {{{0, 3}}, 1, 4.0, 1, CONVERT_INT_3},
      {{{1, 0}}, 0, 0.0, 0, 0},
  };
  for (const Case& c : cases) {
    g_fake.answers = c.answers;
    double d = 0.0;
    int32_t l = 0;
    EXPECT_EQ(rtk_real_to_double(&value, &d), c.double_ok);
    EXPECT_EQ(d, c.double_result);
    EXPECT_EQ(is_rtk_real_double_conversion_allowed(), c.double_ok);
    g_fake.convert_kind = 0;
    EXPECT_EQ(rtk_real_to_long(&value, &l), c.long_ok);
    EXPECT_EQ(g_fake.convert_kind, c.long_kind);
    EXPECT_EQ(l, c.long_ok ? 4 : 0);
    EXPECT_EQ(is_rtk_real_long_convertion_allowed(), c.long_ok);
  }
}

TEST_F(CustomConversion, RealComparisonRulesByVersionAndTolerance) {
  enum Path { kTolerance, kCompare, kPredefined };
  struct Case {
    uint32_t version;
    bool with_tolerance;
    Path path;
    int32_t flags;  // comparing 1.0 with 1.0 (predefined: equal)
  };
  // Version 2 uses compareWithTolerance when a tolerance is given and compare otherwise. Version 1
  // has no tolerance entry, so a tolerance sends it to the built-in comparison. Without a
  // tolerance, compare's stored 1 becomes COMPARE_GREATER with COMPARE_DIFFERENT. The version-0
  // table is not called.
  const Case cases[] = {
      {2, true, kTolerance, COMPARE_AT_LIMIT},
      {2, false, kCompare, COMPARE_DIFFERENT},
      {1, true, kPredefined, COMPARE_EQUAL},
      {1, false, kCompare, COMPARE_GREATER | COMPARE_DIFFERENT},  // result 1 made into flags
      {0, false, kPredefined, COMPARE_EQUAL | COMPARE_AT_LIMIT},
  };
  const RealTolerance tolerance{0.5, 0};
  for (const Case& c : cases) {
    g_fake = FakeTable{};
    g_fake.compare_stores_result = c.version < 2;
    TablePtr table = make_table(c.version);
    pSimDoubleVTable = table.get();
    const double a = 1.0, b = 1.0;
    int32_t flags = 0;
    Pieces names;
    compare_rtk_real(&flags, &a, &b, c.with_tolerance ? &tolerance : nullptr, "r", collect_piece, &names);
    EXPECT_EQ(g_fake.tolerance_calls, c.path == kTolerance ? 1 : 0) << c.version;
    EXPECT_EQ(g_fake.compare_calls, c.path == kCompare ? 1 : 0) << c.version;
    EXPECT_EQ(flags, c.flags) << c.version;
    // The table reported a difference (1): the variable is named.
    EXPECT_EQ(names.list.size(), c.path == kPredefined ? 0u : 1u) << c.version;
  }
}

TEST_F(CustomConversion, BoolComparisonAlwaysTakesTheTableCompareWithCopiesBelowVersionTwo) {
  TablePtr table = make_table(1);
  pSimBoolVTable = table.get();
  g_fake.compare_stores_result = true;
  g_fake.compare_result = -1;
  const rtk_bool a = 1, b = 2;
  const RealTolerance tolerance{1.0, 0};
  int32_t flags = 0;
  // The tolerance is ignored. compare receives the 32-bit copies 1 and 0, since 2 becomes 0, and
  // its stored -1 becomes COMPARE_LESS with COMPARE_DIFFERENT.
  compare_rtk_bool(&flags, &a, &b, &tolerance, nullptr, nullptr, nullptr);
  EXPECT_EQ(g_fake.compare_calls, 1);
  EXPECT_EQ(g_fake.compared_ints[0], 1);
  EXPECT_EQ(g_fake.compared_ints[1], 0);
  EXPECT_EQ(flags, COMPARE_LESS | COMPARE_DIFFERENT);
}

TEST_F(CustomConversion, EnumerationsAndArraysPassTheirOwnStorage) {
  TablePtr table = make_table(1);
  // {1, 0} turns on printing through the table and {0, 4} turns on the long conversion, as in the
  // bool and real tests.
  g_fake.answers = {{1, 0}, {0, 4}};
  g_fake.compare_stores_result = true;
  pSimsample_modeVTable = table.get();
  pSimarray_int_3VTable = table.get();

  const sample_mode mode = 2;
  // Unlike a bool, an enumeration is passed by its own address even with a version-1 table.
  EXPECT_EQ(text_of(sample_mode_to_string, &mode), "custom");
  EXPECT_EQ(g_fake.convert_value, &mode);

  const array_int_3 a = {1, 2, 3}, b = {1, 2, 4};
  EXPECT_EQ(text_of(array_int_3_to_string, &a), "custom");
  EXPECT_EQ(g_fake.convert_value, &a);
  int32_t l = 0;
  EXPECT_EQ(array_int_3_to_long(&a, &l), 1);
  EXPECT_EQ(l, 4);
  EXPECT_EQ(is_array_int_3_long_convertion_allowed(), 1);

  // Arrays compare with the plain compare even when given a tolerance.
  const RealTolerance tolerance{1.0, 0};
  int32_t flags = 0;
  Pieces names;
  compare_array_int_3(&flags, &a, &b, &tolerance, "v", collect_piece, &names);
  EXPECT_EQ(g_fake.compare_calls, 1);
  EXPECT_EQ(g_fake.compare_a, &a);
  EXPECT_EQ(flags, COMPARE_GREATER | COMPARE_DIFFERENT);
  EXPECT_EQ(names.list, std::vector<std::string>{"v"});

  // Without a table an array is no number.
  pSimarray_int_3VTable = nullptr;
  EXPECT_EQ(array_int_3_to_long(&a, &l), 0);
  EXPECT_EQ(is_array_int_3_long_convertion_allowed(), 0);
  EXPECT_EQ(is_array_int_3_double_conversion_allowed(), 0);
}

}  // namespace
