// Edge cases of the math helpers, the square-root mends and the errors the guarded helpers
// record.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "harrow/testing/gl_fixture.h"
#include "vgl/vgl.h"

namespace harrow::testing {
namespace {

// Checks the math helpers at their edges, mostly through constant tables of cases that a loop runs
// under SCOPED_TRACE, so a failure names its case. Plain helpers are compared with their expected
// result directly. The guarded helpers run under the VglTest fixture, which records their errors.
// Each of their cases calls forget_errors first, so the error list holds only the entries that
// case produced.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A tolerance of 0 asks for the exact value, since EXPECT_NEAR then passes only on equality.
struct FloatCase {
  const char* name;
  float (*function)(float);
  float input;
  float expected;
  float tolerance;
};

// Sine and cosine return 2.0, a value no sine can take, for arguments past ±99999 degrees and for
// NaN; those rows therefore use a tolerance of 0.
constexpr std::array<FloatCase, 15> kFloatCases = {{
    {"sin 30", mth_sin_degree, 30.0f, 0.5f, 1e-6f},
    {"sin -30", mth_sin_degree, -30.0f, -0.5f, 1e-6f},
    {"sin 210 (odd half turn)", mth_sin_degree, 210.0f, -0.5f, 1e-6f},
    {"sin 100000 out of range", mth_sin_degree, 100000.0f, 2.0f, 0.0f},
    {"sin NaN gives the out-of-range marker", mth_sin_degree, kNaN, 2.0f, 0.0f},
    {"cos 90", mth_cos_degree, 90.0f, 0.0f, 1e-7f},
    {"cos -180", mth_cos_degree, -180.0f, -1.0f, 1e-6f},
    {"cos -100000 out of range", mth_cos_degree, -100000.0f, 2.0f, 0.0f},
    {"atan 1", mth_atan_degree, 1.0f, 45.0f, 1e-5f},
    {"atan -1e9", mth_atan_degree, -1e9f, -90.0f, 1e-5f},
    {"atan sqrt 3 (shifted region)", mth_atan_degree, 1.7320508f, 60.0f, 1e-5f},
    {"asin above 1 clamps", mth_asin_radian, 1.5f, 1.5707964f, 0.0f},
    {"asin below -1 clamps", mth_asin_radian, -3.0f, -1.5707964f, 0.0f},
    {"asin -0.5", mth_asin_radian, -0.5f, -0.5235988f, 1e-6f},
    {"asin tiny argument is itself", mth_asin_radian, 1e-5f, 1e-5f, 0.0f},
}};

TEST(MathHelpers, FloatFunctionsAtTheirEdges) {
  for (const FloatCase& c : kFloatCases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.function(c.input), c.expected, c.tolerance);
  }
}

TEST(MathHelpers, SquareRootOutsideTheNormalFloats) {
  EXPECT_EQ(mth_sqrtf(4.0f), 2.0f);
  EXPECT_EQ(mth_sqrtf(-1.0f), 0.0f);
  EXPECT_EQ(mth_sqrtf(0.0f), 0.0f);
  EXPECT_EQ(mth_sqrtf(-0.0f), 0.0f);
  EXPECT_EQ(mth_sqrtf(-kInf), 0.0f);
  EXPECT_EQ(mth_sqrtf(kInf), kInf);
  // NaN passes through as NaN, while every negative input, -0 and -infinity included, gives 0.
  EXPECT_TRUE(std::isnan(mth_sqrtf(kNaN)));
  const float largest = std::numeric_limits<float>::max();
  // The largest float is checked as a ratio to the double square root, with the same relative
  // bound as the accuracy test.
  EXPECT_NEAR(mth_sqrtf(largest) / std::sqrt(static_cast<double>(largest)), 1.0, 2.05e-6);
  // Subnormals, from the smallest to the largest, get the same relative accuracy as normals.
  for (float x : {std::numeric_limits<float>::denorm_min(), 3.0e-45f, 1.0e-42f, 7.7e-40f,
                  std::nextafter(std::numeric_limits<float>::min(), 0.0f)}) {
    SCOPED_TRACE(x);
    const double exact = std::sqrt(static_cast<double>(x));
    EXPECT_NEAR(mth_sqrtf(x) / exact, 1.0, 2.05e-6);
  }
}

TEST(MathHelpers, ArcCosineFromTables) {
  EXPECT_EQ(mth_acos_degree(0.5f, 1.0f), 60.0f);
  EXPECT_EQ(mth_acos_degree(-0.5f, 1.0f), 60.0f);
  EXPECT_EQ(mth_acos_degree(2.0f, 1.0f), 0.0f);               // b < |a|
  EXPECT_EQ(mth_acos_degree(0.0f, 0.0005f), 90.0f);           // b too small
  EXPECT_NEAR(mth_acos_degree(0.99f, 1.0f), 8.1096f, 1e-3f);  // the fine table near 1
  EXPECT_EQ(mth_acos_degree(1.0f, 1.0f), 0.0f);
}

// A negative second argument gives 180 minus the angle, and a negative third argument negates the
// result: 30 with (-1, -1) gives 180 - 30 = 150, then -150.
TEST(MathHelpers, QuadrantPlacement) {
  EXPECT_EQ(mth_move_in_good_quadrant(30.0f, 1.0f, 1.0f), 30.0f);
  EXPECT_EQ(mth_move_in_good_quadrant(30.0f, -1.0f, 1.0f), 150.0f);
  EXPECT_EQ(mth_move_in_good_quadrant(30.0f, -1.0f, -1.0f), -150.0f);
  EXPECT_EQ(mth_move_in_good_quadrant(30.0f, 1.0f, -1.0f), -30.0f);
}

struct RoundingCase {
  float input;
  std::int32_t to_l;
  std::int32_t to_l_ceil;
};

constexpr std::array<RoundingCase, 9> kRoundingCases = {{
    {2.2f, 2, 3},
    {-2.6f, 3, -2},  // mth_f_to_l gives the rounded magnitude
    {-2.2f, 2, -2},
    {2.0f, 2, 2},
    {2.5f, 3, 3},
    {0.0f, 0, 0},
    {150000.0f, 99999, 99999},
    {-150000.0f, -99999, -99999},
    {kNaN, 0, 0},
}};

TEST(MathHelpers, RoundingToInt32) {
  for (const RoundingCase& c : kRoundingCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(mth_f_to_l(c.input), c.to_l);
    EXPECT_EQ(mth_f_to_l_ceil(c.input), c.to_l_ceil);
  }
}

TEST(MathHelpers, NextHigherPowerOfTwo) {
  struct Case {
    std::int32_t value, minimum, maximum, expected;
  };
  // A value below the minimum gives the minimum and one above the maximum gives the maximum. A
  // negative value, a minimum above the maximum or a maximum above 1 << 30 gives -1.
  constexpr std::array<Case, 8> cases = {{
      {100, 64, 1024, 128},
      {20, 64, 1024, 64},
      {2000, 64, 1024, 1024},
      {512, 64, 1024, 512},
      {-1, 64, 1024, -1},
      {100, 1024, 64, -1},
      {100, 64, (1 << 30) + 1, -1},
      {(1 << 29) + 1, 64, 1 << 30, 1 << 30},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(mth_next_higher_power2(c.value, c.minimum, c.maximum), c.expected);
  }
}

TEST(MathHelpers, MinimaAndMaxima) {
  constexpr std::array<float, 5> values = {3.0f, -1.5f, 8.0f, 0.0f, 2.0f};
  EXPECT_EQ(mth_get_min_value(5, values.data()), -1.5f);
  EXPECT_EQ(mth_get_max_value(5, values.data()), 8.0f);
  EXPECT_EQ(mth_get_max_value(1, values.data()), 3.0f);
  // A count of 0 still returns the first element, 3.0.
  EXPECT_EQ(mth_get_min_value(0, values.data()), 3.0f);
  // The x coordinates are 1, -4 and 5 and the y coordinates 9, 2 and -7; the last argument picks 0
  // for x and 1 for y.
  constexpr std::array<float, 6> points = {1.0f, 9.0f, -4.0f, 2.0f, 5.0f, -7.0f};  // (x, y) pairs
  EXPECT_EQ(vex_get_min_value(points.data(), 3, 0), -4.0f);
  EXPECT_EQ(vex_get_max_value(points.data(), 3, 0), 5.0f);
  EXPECT_EQ(vex_get_min_value(points.data(), 3, 1), -7.0f);
  EXPECT_EQ(vex_get_max_value(points.data(), 3, 1), 9.0f);
}

// A difference of exactly 1e-6 already counts as unequal, and NaN is unequal even to itself.
TEST(MathHelpers, FloatEqualityUsesAStrictToleranceOfOneMillionth) {
  EXPECT_TRUE(vgluFloatIsEqual(1.0f, 1.0f + 5e-7f));
  EXPECT_FALSE(vgluFloatIsEqual(0.0f, 1e-6f));
  EXPECT_FALSE(vgluFloatIsEqual(0.0f, -1e-6f));
  EXPECT_TRUE(vgluFloatIsEqual(0.0f, 9e-7f));
  EXPECT_FALSE(vgluFloatIsEqual(kNaN, kNaN));
}

// The guarded helpers record errors, so they need a context.
using GuardedMathTest = VglTest;

struct ModuloCase {
  float angle;
  float expected;
  bool error;
};

// Whole turns other than 0 map to 360, not 0, so 720 and -720 both give 360. Past about ±100000,
// or for NaN, the result is 0 and one VGL_ERR_MODULO_ANGLE entry with value 0 is recorded.
constexpr std::array<ModuloCase, 9> kModuloCases = {{
    {720.0f, 360.0f, false},
    {-90.0f, 270.0f, false},
    {0.0f, 0.0f, false},
    {450.0f, 90.0f, false},
    {-720.0f, 360.0f, false},
    {359.5f, 359.5f, false},
    {200000.0f, 0.0f, true},
    {-100001.0f, 0.0f, true},
    {kNaN, 0.0f, true},
}};

TEST_F(GuardedMathTest, ModuloAngleBringsAnglesIntoOneTurn) {
  for (const ModuloCase& c : kModuloCases) {
    SCOPED_TRACE(c.angle);
    forget_errors();
    EXPECT_NEAR(vgluModuloAngle(c.angle), c.expected, 1e-4f);
    if (c.error) {
      EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_MODULO_ANGLE, 0}}));
    } else {
      EXPECT_EQ(errors().count, 0u);
    }
  }
}

TEST_F(GuardedMathTest, TableIndexIsClampedAndReported) {
  struct Case {
    std::int32_t index, size, expected;
    bool error;
  };
  // An index past the end clamps to size - 1 and a negative index to 0. A size of 0 gives -1 and a
  // negative size gives 0. Every clamped case records the index it was given.
  constexpr std::array<Case, 6> cases = {{
      {3, 5, 3, false},
      {7, 5, 4, true},
      {-1, 5, 0, true},
      {0, 0, -1, true},
      {2, -3, 0, true},
      {5, 5, 4, true},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.index << " of " << c.size);
    forget_errors();
    EXPECT_EQ(vgluGetTableIndex(c.index, c.size), c.expected);
    if (c.error) {
      EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_GET_TABLE_INDEX, c.index}}));
    } else {
      EXPECT_EQ(errors().count, 0u);
    }
  }
}

TEST_F(GuardedMathTest, DivisionsRecordTheirFailures) {
  // Integer division truncates towards zero, so -7 / 2 is -3.
  EXPECT_EQ(vgluLongDiv(7, 2), 3);
  EXPECT_EQ(vgluLongDiv(-7, 2), -3);
  EXPECT_EQ(errors().count, 0u);
  EXPECT_EQ(vgluLongDiv(7, 0), 0);
  // INT32_MIN / -1 would overflow, so it returns 0 and records an error like a zero divisor.
  EXPECT_EQ(vgluLongDiv(std::numeric_limits<std::int32_t>::min(), -1), 0);
  EXPECT_EQ(vgluFloatDiv(1.0f, 4.0f), 0.25f);
  // A divisor of 5e-7 lies within the one-millionth tolerance, so it counts as zero: the result is
  // 0 and a float-division error is recorded.
  EXPECT_EQ(vgluFloatDiv(1.0f, 5e-7f), 0.0f);
  // The divisor is recorded with the long-division error.
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{
                              {VGL_ERR_LONG_DIV, 0}, {VGL_ERR_LONG_DIV, -1}, {VGL_ERR_FLOAT_DIV, 0}}));
}

}  // namespace
}  // namespace harrow::testing
