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
  std::set<std::pair<int32_t, int32_t>> answers;
  // convert
  int32_t convertKind = 0;
  const void* convertValue = nullptr;
  bool captureInt = false;  // the argument points to a 32-bit integer: keep its value
  int32_t convertedInt = 0;
  const char* text = "custom";
  double doubleResult = 6.5;
  float floatResult = 5.5f;
  int32_t intResult = 4;
  // from text
  int32_t fromTextOk = 1;
  int32_t fromTextValue = 1;
  size_t fromTextSize = 4;  // bytes written to the output
  const void* fromTextOut = nullptr;
  std::string fromTextInput;
  // compare
  bool compareStoresResult = false;  // version 1: the first argument receives the result
  int32_t compareResult = 1;
  int compareCalls = 0;
  int toleranceCalls = 0;
  const void* compareA = nullptr;
  int32_t comparedInts[2] = {};
};
FakeTable gFake;

int32_t fakeQuery(int32_t a, int32_t b) { return gFake.answers.count({a, b}) ? 1 : 0; }

void* fakeConvert(int32_t kind, const void* value) {
  gFake.convertKind = kind;
  gFake.convertValue = value;
  if (gFake.captureInt)
    std::memcpy(&gFake.convertedInt, value, sizeof(int32_t));
  switch (kind) {
    case CONVERT_TEXT:
      return &gFake.text;
    case CONVERT_DOUBLE:
      return &gFake.doubleResult;
    case CONVERT_FLOAT:
      return &gFake.floatResult;
    default:
      return &gFake.intResult;
  }
}

int32_t fakeFromText(int32_t, const char** text, void* out) {
  gFake.fromTextInput = *text;
  gFake.fromTextOut = out;
  if (gFake.fromTextOk)
    std::memcpy(out, &gFake.fromTextValue, gFake.fromTextSize);
  return gFake.fromTextOk;
}

int32_t fakeCompare(int32_t* flagsOrResult, const void* a, const void* b) {
  ++gFake.compareCalls;
  gFake.compareA = a;
  std::memcpy(&gFake.comparedInts[0], a, sizeof(int32_t));
  std::memcpy(&gFake.comparedInts[1], b, sizeof(int32_t));
  if (gFake.compareStoresResult) {
    *flagsOrResult = gFake.compareResult;
  } else {
    *flagsOrResult |= COMPARE_DIFFERENT;
  }
  return gFake.compareResult;
}

int32_t fakeCompareWithTolerance(int32_t* flags, const void*, const void*, const RealTolerance*) {
  ++gFake.toleranceCalls;
  *flags |= COMPARE_AT_LIMIT;
  return gFake.compareResult;
}

// Tables below version 2 end before the tolerance field: allocate them that short, so that
// reading the field would be caught by the sanitizer build.
struct TableDeleter {
  void operator()(TypeConversionTable* t) const { std::free(t); }
};
using TablePtr = std::unique_ptr<TypeConversionTable, TableDeleter>;

TablePtr makeTable(uint32_t version) {
  const size_t size =
      version >= 2 ? sizeof(TypeConversionTable) : offsetof(TypeConversionTable, compareWithTolerance);
  auto* table = static_cast<TypeConversionTable*>(std::calloc(1, size));
  table->version = version;
  table->query = fakeQuery;
  table->convert = fakeConvert;
  table->fromText = fakeFromText;
  table->compare = fakeCompare;
  if (version >= 2)
    table->compareWithTolerance = fakeCompareWithTolerance;
  return TablePtr(table);
}

class CustomConversion : public ::testing::Test {
 protected:
  void SetUp() override { gFake = FakeTable{}; }
  void TearDown() override {
    for (TypeConversionTable** slot : {&pSimBoolVTable, &pSimCharVTable, &pSimLongVTable, &pSimDoubleVTable,
                                       &pSimsample_modeVTable, &pSimarray_int_3VTable}) {
      *slot = nullptr;
    }
  }
};

TEST_F(CustomConversion, VersionOneBoolSeesTheStandardThirtyTwoBitCopy) {
  gFake.answers = {{1, 0}};
  const TablePtr tables[] = {makeTable(1), makeTable(2)};
  for (const TablePtr& table : tables) {
    pSimBoolVTable = table.get();
    gFake.captureInt = table->version == 1;
    for (rtk_bool byte : {rtk_bool{1}, rtk_bool{2}}) {
      EXPECT_EQ(textOf(rtk_bool_to_string, &byte), "custom");
      EXPECT_EQ(gFake.convertKind, CONVERT_TEXT);
      if (table->version == 1) {
        EXPECT_NE(gFake.convertValue, &byte);
        EXPECT_EQ(gFake.convertedInt, byte == 1 ? 1 : 0);
      } else {
        EXPECT_EQ(gFake.convertValue, &byte);
      }
    }
  }
  // A table that does not print values leaves printing to the type.
  gFake.answers.clear();
  gFake.convertKind = 0;
  const rtk_bool on = 1;
  EXPECT_EQ(textOf(rtk_bool_to_string, &on), "true");
  EXPECT_EQ(gFake.convertKind, 0);
}

TEST_F(CustomConversion, FromTextGoesThroughTheTableFirst) {
  TablePtr v1 = makeTable(1);
  pSimBoolVTable = v1.get();
  gFake.answers = {{0, 1}};
  struct Case {
    int32_t tableOk;
    int32_t tableValue;
    const char* text;
    rtk_bool expected;
  };
  const Case cases[] = {
      {1, 1, "  anything", 1},  // parsed into the copy, stored as true
      {1, 2, "anything", 0},    // only 1 reads as true
      {0, 1, "true", 1},        // the table fails: the type parses
      {0, 1, "false", 0},
  };
  for (const Case& c : cases) {
    gFake.fromTextOk = c.tableOk;
    gFake.fromTextValue = c.tableValue;
    rtk_bool value = 7;
    const char* end = nullptr;
    EXPECT_EQ(string_to_rtk_bool(c.text, &value, &end), 1) << c.text;
    EXPECT_EQ(value, c.expected) << c.text;
    EXPECT_EQ(end, c.text + std::strlen(c.text)) << c.text;
    EXPECT_NE(gFake.fromTextOut, &value);
  }
  EXPECT_EQ(gFake.fromTextInput, "false");  // blanks were skipped before the table saw it

  TablePtr v2 = makeTable(2);
  pSimBoolVTable = v2.get();
  gFake.fromTextOk = 1;
  gFake.fromTextSize = 1;
  rtk_bool value = 0;
  EXPECT_EQ(string_to_rtk_bool("x", &value, nullptr), 1);
  EXPECT_EQ(gFake.fromTextOut, &value);
  EXPECT_EQ(value, 1);

  gFake.answers.clear();  // from text not offered: the type parses
  EXPECT_EQ(check_rtk_bool_string("x", nullptr), 0);
}

TEST_F(CustomConversion, NumericConversionsTakeTheFirstOfferedKind) {
  TablePtr table = makeTable(2);
  pSimDoubleVTable = table.get();
  const double value = 1.0;
  struct Case {
    std::set<std::pair<int32_t, int32_t>> answers;
    int32_t doubleOk;
    double doubleResult;
    int32_t longOk;
    int32_t longKind;
  };
  const Case cases[] = {
      {{{0, 6}, {0, 5}, {0, 4}}, 1, 6.5, 1, CONVERT_INT_4},
      {{{0, 5}, {0, 3}}, 1, 5.5, 1, CONVERT_INT_3},
      {{{0, 3}}, 1, 4.0, 1, CONVERT_INT_3},
      {{{1, 0}}, 0, 0.0, 0, 0},
  };
  for (const Case& c : cases) {
    gFake.answers = c.answers;
    double d = 0.0;
    int32_t l = 0;
    EXPECT_EQ(rtk_real_to_double(&value, &d), c.doubleOk);
    EXPECT_EQ(d, c.doubleResult);
    EXPECT_EQ(is_rtk_real_double_conversion_allowed(), c.doubleOk);
    gFake.convertKind = 0;
    EXPECT_EQ(rtk_real_to_long(&value, &l), c.longOk);
    EXPECT_EQ(gFake.convertKind, c.longKind);
    EXPECT_EQ(l, c.longOk ? 4 : 0);
    EXPECT_EQ(is_rtk_real_long_convertion_allowed(), c.longOk);
  }
}

TEST_F(CustomConversion, RealComparisonRulesByVersionAndTolerance) {
  enum Path { Tolerance, Compare, Predefined };
  struct Case {
    uint32_t version;
    bool withTolerance;
    Path path;
    int32_t flags;  // comparing 1.0 with 1.0 (predefined: equal)
  };
  const Case cases[] = {
      {2, true, Tolerance, COMPARE_AT_LIMIT},
      {2, false, Compare, COMPARE_DIFFERENT},
      {1, true, Predefined, COMPARE_EQUAL},
      {1, false, Compare, COMPARE_GREATER | COMPARE_DIFFERENT},  // result 1 made into flags
      {0, false, Predefined, COMPARE_EQUAL | COMPARE_AT_LIMIT},
  };
  const RealTolerance tolerance{0.5, 0};
  for (const Case& c : cases) {
    gFake = FakeTable{};
    gFake.compareStoresResult = c.version < 2;
    TablePtr table = makeTable(c.version);
    pSimDoubleVTable = table.get();
    const double a = 1.0, b = 1.0;
    int32_t flags = 0;
    Pieces names;
    compare_rtk_real(&flags, &a, &b, c.withTolerance ? &tolerance : nullptr, "r", collectPiece, &names);
    EXPECT_EQ(gFake.toleranceCalls, c.path == Tolerance ? 1 : 0) << c.version;
    EXPECT_EQ(gFake.compareCalls, c.path == Compare ? 1 : 0) << c.version;
    EXPECT_EQ(flags, c.flags) << c.version;
    // The table reported a difference (1): the variable is named.
    EXPECT_EQ(names.list.size(), c.path == Predefined ? 0u : 1u) << c.version;
  }
}

TEST_F(CustomConversion, BoolComparisonAlwaysTakesTheTableCompareWithCopiesBelowVersionTwo) {
  TablePtr table = makeTable(1);
  pSimBoolVTable = table.get();
  gFake.compareStoresResult = true;
  gFake.compareResult = -1;
  const rtk_bool a = 1, b = 2;
  const RealTolerance tolerance{1.0, 0};
  int32_t flags = 0;
  compare_rtk_bool(&flags, &a, &b, &tolerance, nullptr, nullptr, nullptr);
  EXPECT_EQ(gFake.compareCalls, 1);
  EXPECT_EQ(gFake.comparedInts[0], 1);
  EXPECT_EQ(gFake.comparedInts[1], 0);
  EXPECT_EQ(flags, COMPARE_LESS | COMPARE_DIFFERENT);
}

TEST_F(CustomConversion, EnumerationsAndArraysPassTheirOwnStorage) {
  TablePtr table = makeTable(1);
  gFake.answers = {{1, 0}, {0, 4}};
  gFake.compareStoresResult = true;
  pSimsample_modeVTable = table.get();
  pSimarray_int_3VTable = table.get();

  const sample_mode mode = 2;
  EXPECT_EQ(textOf(sample_mode_to_string, &mode), "custom");
  EXPECT_EQ(gFake.convertValue, &mode);

  const array_int_3 a = {1, 2, 3}, b = {1, 2, 4};
  EXPECT_EQ(textOf(array_int_3_to_string, &a), "custom");
  EXPECT_EQ(gFake.convertValue, &a);
  int32_t l = 0;
  EXPECT_EQ(array_int_3_to_long(&a, &l), 1);
  EXPECT_EQ(l, 4);
  EXPECT_EQ(is_array_int_3_long_convertion_allowed(), 1);

  // Arrays compare with the plain compare even when given a tolerance.
  const RealTolerance tolerance{1.0, 0};
  int32_t flags = 0;
  Pieces names;
  compare_array_int_3(&flags, &a, &b, &tolerance, "v", collectPiece, &names);
  EXPECT_EQ(gFake.compareCalls, 1);
  EXPECT_EQ(gFake.compareA, &a);
  EXPECT_EQ(flags, COMPARE_GREATER | COMPARE_DIFFERENT);
  EXPECT_EQ(names.list, std::vector<std::string>{"v"});

  // Without a table an array is no number.
  pSimarray_int_3VTable = nullptr;
  EXPECT_EQ(array_int_3_to_long(&a, &l), 0);
  EXPECT_EQ(is_array_int_3_long_convertion_allowed(), 0);
  EXPECT_EQ(is_array_int_3_double_conversion_allowed(), 0);
}

}  // namespace
