// The sensor-voting model stepped through PmiStep of FUSION__probe, and its operators called
// through their exports.

#include "model_plugin_fixture.h"
#include "probe.h"

#include <array>
#include <climits>
#include <cmath>
#include <limits>

namespace harrow::test {
namespace {

class FusionModel : public ModelFixture<ProbeInputs, ProbeContext> {
 protected:
  FusionModel() : ModelFixture(FUSION_LIBRARY) {}

  // Copies the ten values into the input array and runs one step, which must report 1. Results are
  // read through out_.
  void step(const std::array<rtk_int, 10>& values) {
    std::copy(values.begin(), values.end(), in_->input1);
    ASSERT_EQ(pmi().step(), 1);
  }
};

TEST_F(FusionModel, SelectorReturnsTheSmallestInput) {
  // Each row is checked in three places the selection reaches: output3, _L9 and median5.min.m. The
  // fourth row shows a signed compare, because read as unsigned, -1 would be the largest value and
  // 0 the smallest.
  const std::array<std::array<rtk_int, 10>, 6> inputs = {{
      {5, 3, 9, 3, 7, 8, 6, 4, 10, 12},
      {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
      {7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
      {INT_MAX, 0, 1, 2, 3, 4, 5, 6, 7, -1},  // smallest last, signed compare
      {-9, 0, 1, 2, 3, 4, 5, 6, 7, 8},        // smallest first
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
  }};
  const rtk_int expected[] = {3, INT_MIN, 7, -1, -9, INT_MAX};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    step(inputs[i]);
    EXPECT_EQ(out_->output3, expected[i]);
    EXPECT_EQ(out_->_L9, expected[i]);
    EXPECT_EQ(out_->median5.min.m, expected[i]);
  }
}

TEST_F(FusionModel, ConstantSensorsGiveFixedOutputs) {
  step({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  // Reals are compared with EXPECT_EQ, so the model must produce exactly these doubles. output4 is
  // also checked as the mean of _L16 and _L11.
  EXPECT_EQ(out_->output1, 323.9);
  EXPECT_EQ(out_->output2, 33);
  EXPECT_EQ(out_->output4, (326.2 + 325.6) / 2.0);
  EXPECT_NEAR(out_->output4, 325.9, 1e-12);
  EXPECT_EQ(out_->output5, 47);
  EXPECT_EQ(out_->_L16, 326.2);
  EXPECT_EQ(out_->_L11, 325.6);
  EXPECT_EQ(out_->_L13, 45);
  EXPECT_EQ(out_->_L12, 49);
  EXPECT_EQ(out_->_L2[2], 638.3);
  EXPECT_EQ(out_->_L4[5], 43);
}

TEST_F(FusionModel, InitClearsAllButThePairwiseFlagsAndResetClearsEverything) {
  step({5, 3, 9, 3, 7, 8, 6, 4, 10, 12});
  ASSERT_EQ(pmi().init(), 1);
  EXPECT_EQ(out_->output1, 0.0);
  EXPECT_EQ(out_->output2, 0);
  EXPECT_EQ(out_->output3, 0);
  EXPECT_EQ(out_->output4, 0.0);
  EXPECT_EQ(out_->output5, 0);
  // The only non-zero bytes: _L3 (true) of each of the 10 + 6 + 4 pairwise contexts.
  ProbeContext expected{};
  for (auto& s : expected.median5.min.fold)
    s._L3 = 1;
  for (auto& s : expected.median4.min.fold)
    s._L3 = 1;
  for (auto& s : expected.median3.min.fold)
    s._L3 = 1;
  EXPECT_EQ(bytes_of(*out_), bytes_of(expected));

  step({5, 3, 9, 3, 7, 8, 6, 4, 10, 12});
  // Unlike init, reset also zeroes the inputs and leaves no pairwise flag set.
  ASSERT_EQ(pmi().reset(), 1);
  EXPECT_TRUE(all_zero(*in_));
  EXPECT_TRUE(all_zero(*out_));
}

struct MeanCase {
  rtk_int a, b;
  rtk_int sum;
  rtk_int mean;
};

TEST_F(FusionModel, IntegerMeanWrapsTheSumAndTruncatesTowardZero) {
  // The sum wraps in 32 bits and halving truncates toward zero. INT_MAX plus 1 wraps to INT_MIN,
  // which halves to -1073741824. INT_MIN minus 1 wraps to INT_MAX, which halves to 1073741823. -7
  // halves to -3.
  constexpr MeanCase cases[] = {
      {3, 4, 7, 3},
      {-3, -4, -7, -3},
      {INT_MAX, 1, INT_MIN, -1073741824},
      {INT_MIN, -1, INT_MAX, 1073741823},
      {45, 49, 94, 47},
  };
  // The operator is looked up by its exported name, and the ASSERT stops the test if the library
  // lacks it.
  auto* const meanInt = function<void(rtk_int, rtk_int, MeanIntContext*)>("meanInt_FUSION");
  ASSERT_NE(meanInt, nullptr);
  for (const MeanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    MeanIntContext context{};
    meanInt(c.a, c.b, &context);
    EXPECT_EQ(context._L3, c.sum);
    EXPECT_EQ(context.m, c.mean);
  }
}

TEST_F(FusionModel, NanElementsOfTheRealSelectorFollowTheStrictComparison) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct RealCase {
    std::array<rtk_real, 4> values;
    rtk_real expected;  // NaN: a NaN result
  };
  // The expectations fit a fold that keeps the accumulator only when it is strictly less than the
  // next element. Every comparison with NaN is false, so a NaN both replaces the accumulator and
  // is replaced by the element after it.
  const RealCase cases[] = {
      {{1.0, 2.0, 3.0, nan}, nan},  // a NaN last replaces the accumulator
      {{nan, 5.0, 2.0, 7.0}, 2.0},  // a NaN first is replaced by the next element
      {{4.0, 1.0, nan, 2.0}, 2.0},  // in between: the fold restarts from the NaN
      {{3.0, -1.5, 8.0, 0.5}, -1.5},
  };
  auto* const median = function<void(const array_real_4*, MedianContext_real_4*)>("median_FUSION_real_4");
  ASSERT_NE(median, nullptr);
  for (const RealCase& c : cases) {
    array_real_4 values;
    std::copy(c.values.begin(), c.values.end(), values);
    MedianContext_real_4 context{};
    median(&values, &context);
    // NaN never equals itself, so a NaN result is checked with isnan.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(context.median));
    } else {
      EXPECT_EQ(context.median, c.expected);
    }
  }
}

}  // namespace
}  // namespace harrow::test
