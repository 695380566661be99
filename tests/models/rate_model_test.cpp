// The rate model stepped through PmiStep of Gyrex__Gyrex, inputs written into inputs_ctx.

#include "gyrex.h"
#include "model_plugin_fixture.h"

#include <cmath>
#include <limits>

namespace harrow::test {
namespace {

// Fixture over the Gyrex library: in_ is the model's input record and out_ its context record, so
// each step writes inputs directly and reads results from out_.
class RateModel : public ModelFixture<GyrexInputs, GyrexContext> {
 protected:
  RateModel() : ModelFixture(GYREX_LIBRARY) {}

  // Turns the button into the 0/1 byte the input holds and runs one cycle; an ASSERT in a helper
  // returns only from the helper, not from the test.
  void step(double command, bool button) {
    in_->joystickCmd = command;
    in_->onButtonIsPressed = button ? 1 : 0;
    ASSERT_EQ(pmi().step(), 1);
  }
};

struct RateCase {
  double command;
  bool button;
  double gyrex;
  teRollMode_Gyrex mode;
  bool left;
  bool right;
};

// The command is clamped to ±25. With the button held, mode is failsoft once the limited rate's
// magnitude reaches 25 and nominal below that; released, it is off. The left and right warnings
// fire when the limited rate is strictly below -15 or above 15. Rows run in order on one model,
// and each step overwrites the previous outputs.
TEST_F(RateModel, LimitsModeAndWarningsFollowTheLimitedRate) {
  constexpr RateCase cases[] = {
      {25.0, true, 25.0, failsoft_Gyrex, false, true},  // limit and mode threshold inclusive
      {24.999, true, 24.999, nominal_Gyrex, false, true},
      {-25.0, true, -25.0, failsoft_Gyrex, true, false},
      {-100.0, true, -25.0, failsoft_Gyrex, true, false},
      {100.0, true, 25.0, failsoft_Gyrex, false, true},
      {15.0, true, 15.0, nominal_Gyrex, false, false},  // warnings strict
      {-15.0, true, -15.0, nominal_Gyrex, false, false},
      {15.0001, true, 15.0001, nominal_Gyrex, false, true},
      {-15.0001, true, -15.0001, nominal_Gyrex, true, false},
      {0.0, true, 0.0, nominal_Gyrex, false, false},
      {30.0, false, 25.0, off_Gyrex, false, true},  // released: off, rest as usual
      {-30.0, false, -25.0, off_Gyrex, true, false},
      {20.0, false, 20.0, off_Gyrex, false, true},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "command " << c.command << " button " << c.button);
    step(c.command, c.button);
    EXPECT_EQ(out_->gyrex, c.gyrex);
    EXPECT_EQ(out_->mode, c.mode);
    EXPECT_EQ(out_->leftWarning, c.left);
    EXPECT_EQ(out_->rightWarning, c.right);
  }
}

// A NaN fails every comparison, so it passes the clamp unchanged and raises no warning, while the
// mode still follows the button.
TEST_F(RateModel, NanCommandPassesThroughWithoutWarnings) {
  for (bool button : {true, false}) {
    step(std::numeric_limits<double>::quiet_NaN(), button);
    EXPECT_TRUE(std::isnan(out_->gyrex));
    EXPECT_EQ(out_->mode, button ? nominal_Gyrex : off_Gyrex);
    EXPECT_EQ(out_->leftWarning, 0);
    EXPECT_EQ(out_->rightWarning, 0);
  }
}

// For -30 the limiter sees -30 against limits of ±25 and outputs -25, and the mode block's
// absolute value is 25, which selects failsoft.
TEST_F(RateModel, ContextsKeepTheIntermediateValuesOfTheCycle) {
  step(-30.0, true);
  const GyrexLimiterSymmetrical& ls = out_->limiterInstance.limiter;
  EXPECT_EQ(out_->_L1, -30.0);
  EXPECT_EQ(out_->_L3, -25.0);
  EXPECT_EQ(out_->_L6, failsoft_Gyrex);
  EXPECT_EQ(ls.input, -30.0);
  EXPECT_EQ(ls.Upper_limit, 25.0);
  EXPECT_EQ(ls.Lower_limit, -25.0);
  EXPECT_EQ(ls._L1, 0);
  EXPECT_EQ(ls._L2, 1);
  EXPECT_EQ(ls.LS_Output, -25.0);
  EXPECT_EQ(out_->limiterInstance._L3, 25.0);
  const GyrexModeContext& mode = out_->modeInstance;
  EXPECT_EQ(mode.abs.A_Output, 25.0);
  EXPECT_EQ(mode.abs._L3, 25.0);
  EXPECT_EQ(mode._L2, 1);
  EXPECT_EQ(mode._L5, failsoft_Gyrex);
  EXPECT_EQ(mode._L8, 1);
  EXPECT_EQ(out_->warningInstance._L2, -15.0);
  EXPECT_EQ(out_->warningInstance._L3, 15.0);
  EXPECT_EQ(out_->warningInstance._L5, 1);
}

// init sets the start values, with both warnings raised and mode off, and zeroes the inputs; reset
// zeroes every field of both records.
TEST_F(RateModel, InitStartsWithBothWarningsAndResetClearsEverything) {
  step(40.0, true);
  ASSERT_EQ(pmi().init(), 1);
  EXPECT_EQ(out_->gyrex, 0.0);
  EXPECT_EQ(out_->mode, off_Gyrex);
  EXPECT_EQ(out_->leftWarning, 1);
  EXPECT_EQ(out_->rightWarning, 1);
  EXPECT_EQ(out_->limiterInstance.limiter._L1, 1);
  EXPECT_EQ(out_->modeInstance.abs._L1, 1);
  EXPECT_TRUE(all_zero(*in_));

  step(40.0, true);
  ASSERT_EQ(pmi().reset(), 1);
  EXPECT_TRUE(all_zero(*in_));
  EXPECT_TRUE(all_zero(*out_)) << "after a reset every field is zero, booleans false";
}

// The input record is read only between the two hooks: a write in the first hook is seen by
// this cycle, a write in the second one only by the next.
struct SnapshotProbe {
  PmiSimulator record{};  // first member: the library passes the record's own address
  GyrexInputs* inputs = nullptr;
  std::vector<std::pair<char, PmiSimulator*>> calls;
};

// Runs before the snapshot, so its 20 replaces the 5.0 written by step and is what this cycle
// uses.
void before_snapshot(PmiSimulator* record) {
  auto* probe = reinterpret_cast<SnapshotProbe*>(record);
  probe->calls.emplace_back('b', record);
  probe->inputs->joystickCmd = 20.0;
}

// Runs after the snapshot, so its -20 stays in the inputs and is only used by the next cycle.
void after_snapshot(PmiSimulator* record) {
  auto* probe = reinterpret_cast<SnapshotProbe*>(record);
  probe->calls.emplace_back('a', record);
  probe->inputs->joystickCmd = -20.0;
}

TEST_F(RateModel, HooksSurroundTheInputSnapshot) {
  SnapshotProbe probe;
  probe.record = {nullptr, before_snapshot, after_snapshot};
  probe.inputs = in_;
  // The library now passes &probe.record to the hooks, which the casts turn back into the probe.
  pmi().init_values(&probe.record);

  step(5.0, true);
  EXPECT_EQ(out_->gyrex, 20.0);
  EXPECT_EQ(in_->joystickCmd, -20.0);
  const std::vector<std::pair<char, PmiSimulator*>> expected = {{'b', &probe.record}, {'a', &probe.record}};
  EXPECT_EQ(probe.calls, expected);

  probe.record.beforeSnapshot = nullptr;  // a missing hook is skipped
  // With no before hook, the -20 left by the after hook is the input read; the after hook runs
  // again, giving three calls.
  ASSERT_EQ(pmi().step(), 1);
  EXPECT_EQ(out_->gyrex, -20.0);
  EXPECT_EQ(probe.calls.size(), 3u);
  // Puts the fixture's own record back, so later steps do not call hooks that point into this
  // test's stack frame.
  pmi().init_values(&simulator_);
}

}  // namespace
}  // namespace harrow::test
