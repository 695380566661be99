// Each FMU driven as an outside tool drives it: the archive unpacked, the binary loaded with
// dlopen, every call through its exported FMI functions. The model plug-in of the same model,
// stepped through its simulator interface, says what every variable should hold.

#include "fmu_session.h"
#include "harrow/testing/symbols.h"

#include <harrow/fmi/state_format.h>

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

namespace harrow::test {
namespace {

// Step length used throughout and the model's default period: ImpossiblePeriodsAreDiscarded reads
// it back unchanged, and FmuTime writes the same default as 33'000 µs. A step of exactly this
// length should run one cycle.
constexpr double kPeriod = 0.033;

// Returns the instance's current state in serialised form, or an empty vector when fmi2GetFMUstate
// refuses. The temporary state is freed before returning, so repeated calls leave no states behind
// in the instance.
std::vector<char> serialized(FmuSession& s) {
  const Fmi2Api& fmi = s.fmi();
  fmi2FMUstate state = nullptr;
  std::vector<char> bytes;
  if (fmi.fmi2GetFMUstate(s.component(), &state) != fmi2OK)
    return bytes;
  std::size_t size = 0;
  fmi.fmi2SerializedFMUstateSize(s.component(), state, &size);
  bytes.resize(size);
  fmi.fmi2SerializeFMUstate(s.component(), state, bytes.data(), bytes.size());
  fmi.fmi2FreeFMUstate(s.component(), &state);
  return bytes;
}

// Reads the cycle counter stored in the state header, in host byte order. A vector shorter than
// the header, such as the empty one serialized returns on failure, gives all ones
// (18446744073709551615), which no expected count in FmuTime can equal.
std::uint64_t last_cycle_of(const std::vector<char>& state) {
  std::uint64_t cycle = ~0ULL;
  if (state.size() >= fmi::state_format::kHeaderSize)
    std::memcpy(&cycle, state.data() + fmi::state_format::kLastCycleAt, sizeof cycle);
  return cycle;
}

// Every variable of the FMU against the plug-in's.
void expect_same_as_plugin(FmuSession& s, const PluginOracle& plugin, const std::string& when) {
  // Counts every mismatch, but only the first five are reported, so a wholly diverging model does
  // not flood the output. The post-increment runs only when the values differ, because &&
  // short-circuits.
  int differing = 0;
  for (const DescribedVariable& v : s.variables()) {
    // Parameters are skipped: they are not stepped by the plug-in.
    if (v.causality == "parameter")
      continue;
    const Value fmu = s.get(v.name);
    const Value expected = plugin.get(v);
    if (fmu != expected && differing++ < 5)
      ADD_FAILURE() << when << ": " << v.name << " is " << text(fmu) << ", the plug-in has "
                    << text(expected);
  }
  EXPECT_EQ(differing, 0) << when;
}

// Gives each input, in the order the model description lists them, the value input_value derives
// from step n and its index among the inputs. The plug-in, when given, receives the same values,
// so both sides see identical inputs. A failed ASSERT returns only from this helper; the calling
// test goes on.
void set_inputs(FmuSession& s, PluginOracle* plugin, int n) {
  int which = 0;
  for (const DescribedVariable& v : s.variables()) {
    if (v.causality != "input")
      continue;
    const Value value = input_value(v, n, which++);
    ASSERT_EQ(s.set(v.name, value), fmi2OK) << v.name;
    if (plugin != nullptr)
      plugin->set(v.name, value);
  }
}

// Runs once per built FMU. The session and the plug-in are built from the same parameter when the
// fixture is constructed, before SetUp checks that both loaded.
class FmuRun : public ::testing::TestWithParam<BuiltFmu> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.ready()) << session_.problem();
    ASSERT_TRUE(plugin_.ready()) << "cannot load " << GetParam().plugin;
  }
  void TearDown() override {
    // Frees whatever instance a test left behind. It is skipped when loading failed or no
    // component exists.
    if (session_.ready() && session_.component() != nullptr)
      session_.free();
  }
  FmuSession session_{GetParam()};
  PluginOracle plugin_{GetParam().plugin};
};

// The whole calling sequence, every variable compared with the plug-in after every step.
TEST_P(FmuRun, StepsLikeThePlugin) {
  FmuSession& s = session_;
  const Fmi2Api& fmi = s.fmi();
  ASSERT_NE(s.instantiate(), nullptr) << s.log().all();
  // No tolerance, start 0 and a defined stop time of 10 s. The 40 steps of 0.033 s reach only 1.32
  // s, inside it.
  ASSERT_EQ(fmi.fmi2SetupExperiment(s.component(), fmi2False, 0, 0.0, fmi2True, 10.0), fmi2OK);
  ASSERT_EQ(fmi.fmi2EnterInitializationMode(s.component()), fmi2OK);
  // Inputs are set in initialization mode too, so the first comparison already covers values that
  // depend on inputs.
  set_inputs(s, &plugin_, 0);
  expect_same_as_plugin(s, plugin_, "in initialization mode");
  ASSERT_EQ(fmi.fmi2ExitInitializationMode(s.component()), fmi2OK);
  for (int n = 0; n < 40; ++n) {
    set_inputs(s, &plugin_, n);
    // Communication point n * kPeriod with one period per step, so the plug-in advances exactly
    // one step to match. A failure prints the whole FMU log.
    ASSERT_EQ(fmi.fmi2DoStep(s.component(), n * kPeriod, kPeriod, fmi2True), fmi2OK) << s.log().all();
    // The plug-in's step must report 1.
    ASSERT_EQ(plugin_.step(), 1);
    expect_same_as_plugin(s, plugin_, "after step " + std::to_string(n + 1));
  }
  EXPECT_EQ(fmi.fmi2Terminate(s.component()), fmi2OK);
  expect_same_as_plugin(s, plugin_, "terminated");
  // A correct calling sequence must log nothing at all, not even warnings.
  EXPECT_TRUE(s.log().records().empty()) << s.log().all();
}

// A reset gives the start values: the state right after the interface's init, where the rate
// model's warnings are on, not the all-zero state of its reset.
TEST_P(FmuRun, ResetGivesTheValuesAfterInit) {
  FmuSession& s = session_;
  const Fmi2Api& fmi = s.fmi();
  ASSERT_NE(s.start(), nullptr) << s.log().all();
  for (int n = 0; n < 5; ++n) {
    // The plug-in is not fed here: after the reset it is compared against its freshly initialised
    // state, not against these steps.
    set_inputs(s, nullptr, n + 3);
    ASSERT_EQ(fmi.fmi2DoStep(s.component(), n * kPeriod, kPeriod, fmi2True), fmi2OK);
  }
  ASSERT_EQ(fmi.fmi2Reset(s.component()), fmi2OK);
  // After fmi2Reset the instance needs a new experiment before it can enter initialization again.
  ASSERT_EQ(fmi.fmi2SetupExperiment(s.component(), fmi2False, 0, 0.0, fmi2False, 0), fmi2OK);
  ASSERT_EQ(fmi.fmi2EnterInitializationMode(s.component()), fmi2OK);
  // Brings the oracle to the state right after the interface's init, which the FMU must now match.
  plugin_.init();
  expect_same_as_plugin(s, plugin_, "after fmi2Reset");
  // Only for the Gyrex model. leftWarning must be 1 in the FMU after reset, while the plug-in's
  // own reset gives 0. This shows that the two starting states really differ, so the comparison
  // above can tell them apart.
  if (std::string(GetParam().model_identifier) == "Gyrex__Gyrex") {
    EXPECT_EQ(s.get("leftWarning"), Value(1));
    plugin_.reset();
    EXPECT_EQ(plugin_.get(s.variable("leftWarning")), Value(0))
        << "the interface's reset differs from its init";
  }
}

TEST_P(FmuRun, StatesComeBackWhole) {
  FmuSession& s = session_;
  const Fmi2Api& fmi = s.fmi();
  ASSERT_NE(s.start(), nullptr) << s.log().all();
  double t = 0.0;
  // Steps count times starting from input index first, advancing the shared t by one period each
  // step. After run(0, 4), t is 4 * 0.033 = 0.132. An ASSERT failure leaves only the lambda.
  const auto run = [&](int first, int count) {
    for (int n = first; n < first + count; ++n, t += kPeriod) {
      set_inputs(s, nullptr, n);
      ASSERT_EQ(fmi.fmi2DoStep(s.component(), t, kPeriod, fmi2True), fmi2OK) << s.log().all();
    }
  };
  run(0, 4);
  fmi2FMUstate saved = nullptr;
  ASSERT_EQ(fmi.fmi2GetFMUstate(s.component(), &saved), fmi2OK);
  const auto at_save = s.snapshot();
  const double time_at_save = t;
  run(10, 3);
  // Without a visible change, restoring the state would compare equal even if fmi2SetFMUstate did
  // nothing.
  ASSERT_NE(s.snapshot(), at_save) << "the later steps changed nothing: the round trip would prove nothing";
  const auto later = s.snapshot();

  ASSERT_EQ(fmi.fmi2SetFMUstate(s.component(), saved), fmi2OK) << s.log().all();
  EXPECT_EQ(s.snapshot(), at_save) << "fmi2SetFMUstate";
  // The repeated steps must use the same communication points and inputs (10 to 12) as the first
  // run, so the result must equal `later` exactly.
  t = time_at_save;
  run(10, 3);
  EXPECT_EQ(s.snapshot(), later) << "the steps after a restore";

  std::size_t size = 0;
  ASSERT_EQ(fmi.fmi2SerializedFMUstateSize(s.component(), saved, &size), fmi2OK);
  std::vector<char> bytes(size);
  ASSERT_EQ(fmi.fmi2SerializeFMUstate(s.component(), saved, bytes.data(), bytes.size()), fmi2OK);
  // Freeing the state must set the caller's pointer to null, as the next line checks.
  ASSERT_EQ(fmi.fmi2FreeFMUstate(s.component(), &saved), fmi2OK);
  EXPECT_EQ(saved, nullptr);
  // Deserialising after the original state is freed shows that the bytes alone carry the whole
  // state.
  fmi2FMUstate read = nullptr;
  ASSERT_EQ(fmi.fmi2DeSerializeFMUstate(s.component(), bytes.data(), bytes.size(), &read), fmi2OK)
      << s.log().all();
  ASSERT_EQ(fmi.fmi2SetFMUstate(s.component(), read), fmi2OK) << s.log().all();
  EXPECT_EQ(s.snapshot(), at_save) << "serialised and read back";
  EXPECT_EQ(fmi.fmi2FreeFMUstate(s.component(), &read), fmi2OK);
}

// Test names come from fmu_name, so a failure names the FMU it concerns.
INSTANTIATE_TEST_SUITE_P(BothModels, FmuRun, ::testing::ValuesIn(kBuiltFmus),
                         [](const auto& info) { return fmu_name(info.param); });

// ---- Time -----------------------------------------------------------------------------------

// Cycle k runs at startTime + k * period; a step (t, t + h] runs the cycles in it. Times in
// microseconds, so that the expected count is exact integer arithmetic.
struct TimeCase {
  const char* name;
  std::int64_t start_us;
  // 0 keeps the model's default period, which the test takes to be 33'000 µs.
  std::int64_t period_us;  // 0: the default period
  std::int64_t step_us;
  int steps;
};

const TimeCase kTimeCases[] = {
    {"steps_of_10ms", 0, 0, 10'000, 40},
    {"steps_of_the_period", 0, 0, 33'000, 40},
    {"steps_of_100ms", 0, 0, 100'000, 15},
    {"steps_of_the_period_from_2s", 2'000'000, 0, 33'000, 40},
    {"steps_of_100ms_from_1_5s_period_7ms", 1'500'000, 7'000, 100'000, 10},
};

// Lets gtest print a case by its name instead of as raw bytes.
void PrintTo(const TimeCase& c, std::ostream* out) { *out << c.name; }

class FmuTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(FmuTime, StepsRunTheCyclesOfTheirInterval) {
  const TimeCase& c = GetParam();
  FmuSession s(kBuiltFmus[0]);
  ASSERT_TRUE(s.ready()) << s.problem();
  PluginOracle plugin(kBuiltFmus[0].plugin);
  const Fmi2Api& fmi = s.fmi();
  const double start = c.start_us * 1e-6;
  const double step = c.step_us * 1e-6;
  // The period the expected cycle counts are computed with. The default must agree with kPeriod.
  const std::int64_t periodUs = c.period_us != 0 ? c.period_us : 33'000;
  ASSERT_NE(s.instantiate(), nullptr);
  if (c.period_us != 0) {
    // The period is set after instantiation and before the experiment. Setting it after
    // initialization is refused (see fixed_period_after_initialization).
    ASSERT_EQ(s.set("period", c.period_us * 1e-6), fmi2OK);
  }
  ASSERT_EQ(fmi.fmi2SetupExperiment(s.component(), fmi2False, 0, start, fmi2False, 0), fmi2OK);
  ASSERT_EQ(fmi.fmi2EnterInitializationMode(s.component()), fmi2OK);
  ASSERT_EQ(fmi.fmi2ExitInitializationMode(s.component()), fmi2OK);
  std::uint64_t cycles = 0;
  for (int n = 1; n <= c.steps; ++n) {
    set_inputs(s, &plugin, n);
    // Computed from n rather than summed, so no rounding accumulates. The start offset does not
    // change the expected counts, because cycles are counted from startTime.
    const double t = start + (n - 1) * step;  // as an importer accumulates it
    ASSERT_EQ(fmi.fmi2DoStep(s.component(), t, step, fmi2True), fmi2OK) << s.log().all();
    // The cycles whose times fall in (0, n * step], counted from startTime. For steps of 10 ms
    // with a 33 ms period: n = 3 gives 30'000 / 33'000 = 0, and n = 4 gives 40'000 / 33'000 = 1.
    // For the 7 ms case: n = 1 gives 100'000 / 7'000 = 14.
    const auto expected = static_cast<std::uint64_t>(n * c.step_us / periodUs);
    ASSERT_EQ(last_cycle_of(serialized(s)), expected) << "after step " << n;
    // `cycles` persists across steps, so the plug-in runs only the cycles it has not yet run and
    // stays level with the FMU.
    for (; cycles < expected; ++cycles)
      plugin.step();
    expect_same_as_plugin(s, plugin, "after step " + std::to_string(n));
    double reached = 0.0;
    EXPECT_EQ(fmi.fmi2GetRealStatus(s.component(), fmi2LastSuccessfulTime, &reached), fmi2OK);
    // The FMU must report the end of the step it was given as reached, whether or not a cycle ran
    // in it.
    EXPECT_NEAR(reached, t + step, 1e-12);
  }
  s.free();
}

INSTANTIATE_TEST_SUITE_P(Steps, FmuTime, ::testing::ValuesIn(kTimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Refused calls --------------------------------------------------------------------------

using Call = std::function<fmi2Status(FmuSession&)>;

struct RefusedCall {
  const char* name;
  // Run on a freshly instantiated component and expected to return fmi2OK; the test asserts this
  // before making the refused call.
  Call before;  // brings a fresh instance to the phase of the case
  Call call;
  const char* mentions;  // a piece of the logged message
};

// Leaves the instance just instantiated.
fmi2Status nothing(FmuSession&) { return fmi2OK; }

// Takes the instance through setup and initialization into stepping. It stops at the first status
// that is not fmi2OK and returns that status.
fmi2Status ready(FmuSession& s) {
  const Fmi2Api& f = s.fmi();
  fmi2Status status = f.fmi2SetupExperiment(s.component(), fmi2False, 0, 0, fmi2False, 0);
  if (status == fmi2OK)
    status = f.fmi2EnterInitializationMode(s.component());
  if (status == fmi2OK)
    status = f.fmi2ExitInitializationMode(s.component());
  return status;
}

// Leaves the instance in initialization mode.
fmi2Status initializing(FmuSession& s) {
  const Fmi2Api& f = s.fmi();
  fmi2Status status = f.fmi2SetupExperiment(s.component(), fmi2False, 0, 0, fmi2False, 0);
  return status == fmi2OK ? f.fmi2EnterInitializationMode(s.component()) : status;
}

// Initializes the instance, then terminates it.
fmi2Status terminated(FmuSession& s) {
  const fmi2Status status = ready(s);
  return status == fmi2OK ? s.fmi().fmi2Terminate(s.component()) : status;
}

fmi2ValueReference reference_of(FmuSession& s, const char* name) { return s.variable(name).reference; }

const RefusedCall kRefusedCalls[] = {
    {"step_before_initialization", nothing,
     [](FmuSession& s) { return s.fmi().fmi2DoStep(s.component(), 0, kPeriod, fmi2True); }, "fmi2DoStep"},
    {"get_before_initialization", nothing,
     [](FmuSession& s) {
       // Reads an output before any initialization.
       const fmi2ValueReference vr = reference_of(s, "gyrex");
       double x;
       return s.fmi().fmi2GetReal(s.component(), &vr, 1, &x);
     },
     "fmi2GetReal"},
    {"initialization_without_experiment", nothing,
     [](FmuSession& s) { return s.fmi().fmi2EnterInitializationMode(s.component()); }, "fmi2SetupExperiment"},
    {"exit_initialization_not_entered", nothing,
     [](FmuSession& s) { return s.fmi().fmi2ExitInitializationMode(s.component()); },
     "fmi2ExitInitializationMode"},
    {"experiment_in_initialization", initializing,
     [](FmuSession& s) { return s.fmi().fmi2SetupExperiment(s.component(), fmi2False, 0, 0, fmi2False, 0); },
     "fmi2SetupExperiment"},
    {"terminate_in_initialization", initializing,
     [](FmuSession& s) { return s.fmi().fmi2Terminate(s.component()); }, "fmi2Terminate"},
    {"step_after_terminate", terminated,
     [](FmuSession& s) { return s.fmi().fmi2DoStep(s.component(), 0, kPeriod, fmi2True); }, "fmi2DoStep"},
    {"fixed_period_after_initialization", ready, [](FmuSession& s) { return s.set("period", 0.05); },
     "period"},
    {"an_output_set", ready, [](FmuSession& s) { return s.set("gyrex", 1.0); }, "gyrex"},
    {"a_local_set", ready, [](FmuSession& s) { return s.set("_L1", 1.0); }, "_L1"},
    {"unknown_value_reference", ready,
     [](FmuSession& s) {
       // A value reference the model does not define. The message must quote the number.
       const fmi2ValueReference vr = 123456;
       double x;
       return s.fmi().fmi2GetReal(s.component(), &vr, 1, &x);
     },
     "123456"},
    {"a_real_read_as_integer", ready,
     [](FmuSession& s) {
       // A Real variable read through the Integer getter. The message must name the expected type.
       const fmi2ValueReference vr = reference_of(s, "joystickCmd");
       int x;
       return s.fmi().fmi2GetInteger(s.component(), &vr, 1, &x);
     },
     "Integer"},
    {"null_value_references", ready,
     [](FmuSession& s) {
       // A count of 1 with a null reference array.
       double x;
       return s.fmi().fmi2GetReal(s.component(), nullptr, 1, &x);
     },
     "null"},
    {"null_values", ready,
     [](FmuSession& s) {
       // A valid reference with a null value array.
       const fmi2ValueReference vr = reference_of(s, "onButtonIsPressed");
       return s.fmi().fmi2SetBoolean(s.component(), &vr, 1, nullptr);
     },
     "null"},
    {"null_state_pointer", ready,
     [](FmuSession& s) { return s.fmi().fmi2GetFMUstate(s.component(), nullptr); }, "null"},
    {"a_foreign_state", ready,
     [](FmuSession& s) {
       // The address of an int instead of a state obtained from the FMU. It must be refused, and
       // the message must name fmi2SetFMUstate.
       int not_a_state = 0;
       return s.fmi().fmi2SetFMUstate(s.component(), &not_a_state);
     },
     "fmi2SetFMUstate"},
    {"a_step_of_0", ready, [](FmuSession& s) { return s.fmi().fmi2DoStep(s.component(), 0, 0.0, fmi2True); },
     "above 0"},
    {"a_step_past_stop_time", nothing,
     [](FmuSession& s) {
       // The log is cleared before this case's call, so these setup calls must succeed silently
       // for the single-record check to hold. Only the step that crosses stopTime 0.05 may be
       // refused.
       const Fmi2Api& f = s.fmi();
       f.fmi2SetupExperiment(s.component(), fmi2False, 0, 0, fmi2True, 0.05);
       f.fmi2EnterInitializationMode(s.component());
       f.fmi2ExitInitializationMode(s.component());
       return f.fmi2DoStep(s.component(), 0, 0.1, fmi2True);
     },
     "stopTime"},
    {"a_step_beyond_countable_time", ready,
     [](FmuSession& s) { return s.fmi().fmi2DoStep(s.component(), 1e300, 1.0, fmi2True); }, "too far"},
    {"unknown_log_category", ready,
     [](FmuSession& s) {
       // A category name the FMU does not declare. It must be quoted back in the message.
       const fmi2String categories[] = {"logEverything"};
       return s.fmi().fmi2SetDebugLogging(s.component(), fmi2True, 1, categories);
     },
     "logEverything"},
    {"directional_derivatives", ready,
     [](FmuSession& s) {
       // Refused on its own account, even with null arrays and zero counts.
       return s.fmi().fmi2GetDirectionalDerivative(s.component(), nullptr, 0, nullptr, 0, nullptr, nullptr);
     },
     "not supported"},
};

void PrintTo(const RefusedCall& c, std::ostream* out) { *out << c.name; }

class FmuRefusal : public ::testing::TestWithParam<RefusedCall> {};

// The call returns fmi2Error with one message through the logger (the text an argument of
// "%s"), the instance is then in error: it steps no more until fmi2Reset, after which it runs.
TEST_P(FmuRefusal, ReturnsErrorWithAMessageAndResetRecovers) {
  // Each case gets a fresh session.
  FmuSession s(kBuiltFmus[0]);
  ASSERT_TRUE(s.ready()) << s.problem();
  // The instance name is checked against the logged record below.
  ASSERT_NE(s.instantiate("refusing"), nullptr) << s.log().all();
  ASSERT_EQ(GetParam().before(s), fmi2OK) << s.log().all();
  // Messages from instantiation or the `before` call are cleared, so exactly the refused call's
  // record remains.
  s.log().clear();
  EXPECT_EQ(GetParam().call(s), fmi2Error);
  ASSERT_EQ(s.log().records().size(), 1u) << s.log().all();
  const LogRecord& r = s.log().records()[0];
  EXPECT_EQ(r.status, fmi2Error);
  // The text goes in as an argument of "%s", so '%' characters in it cannot be read as a format by
  // the importer's logger.
  EXPECT_EQ(r.format, "%s");
  EXPECT_EQ(r.category, "logStatusError");
  EXPECT_EQ(r.instance_name, "refusing");
  EXPECT_NE(r.message.find(GetParam().mentions), std::string::npos) << r.message;

  // The error state must hold for the step that follows the refusal. This step is refused without
  // checking its log.
  EXPECT_EQ(s.fmi().fmi2DoStep(s.component(), 0, kPeriod, fmi2True), fmi2Error)
      << "still steps after an error";
  // Reset must clear the error state: after reinitialising, the same step succeeds.
  ASSERT_EQ(s.fmi().fmi2Reset(s.component()), fmi2OK);
  ASSERT_EQ(ready(s), fmi2OK) << s.log().all();
  EXPECT_EQ(s.fmi().fmi2DoStep(s.component(), 0, kPeriod, fmi2True), fmi2OK) << s.log().all();
  s.free();
}

INSTANTIATE_TEST_SUITE_P(Calls, FmuRefusal, ::testing::ValuesIn(kRefusedCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// A period that is no time is discarded: the call changes nothing and the instance goes on.
TEST(FmuValues, ImpossiblePeriodsAreDiscarded) {
  FmuSession s(kBuiltFmus[0]);
  ASSERT_TRUE(s.ready()) << s.problem();
  ASSERT_NE(s.instantiate(), nullptr);
  // Zero, negative, NaN and infinite periods are each tried, with the log cleared between them so
  // each attempt must produce exactly one record.
  for (const double period :
       {0.0, -0.033, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    s.log().clear();
    EXPECT_EQ(s.set("period", period), fmi2Discard) << period;
    ASSERT_EQ(s.log().records().size(), 1u);
    EXPECT_EQ(s.log().records()[0].status, fmi2Discard);
    EXPECT_NE(s.log().records()[0].message.find("period"), std::string::npos);
  }
  // The instance still initializes, and the period read back is the default, so none of the four
  // values was stored.
  ASSERT_EQ(initializing(s), fmi2OK) << s.log().all();
  EXPECT_EQ(s.get("period"), Value(kPeriod));
  s.free();
}

// An Integer that is no item of an enumeration input is discarded like an impossible period:
// the items of the tests' own model are 0, 1 and 5, so 2 lies inside their range but is none.
TEST(FmuValues, ValuesThatAreNoItemOfTheEnumerationAreDiscarded) {
  FmuSession s(kSelectorFmu);
  ASSERT_TRUE(s.ready()) << s.problem();
  ASSERT_NE(s.start(), nullptr) << s.log().all();
  // 5 is an item, so this value is accepted and becomes the one later steps must use.
  ASSERT_EQ(s.set("level", 5), fmi2OK);
  // 2 and 4 lie between the items. -1 and 6 lie outside their range.
  for (const int value : {2, 4, -1, 6}) {
    s.log().clear();
    EXPECT_EQ(s.set("level", value), fmi2Discard) << value;
    ASSERT_EQ(s.log().records().size(), 1u);
    EXPECT_EQ(s.log().records()[0].status, fmi2Discard);
    EXPECT_EQ(s.log().records()[0].format, "%s");
    // The message must name the enumeration type.
    EXPECT_NE(s.log().records()[0].message.find("teLevel_Selector"), std::string::npos)
        << s.log().records()[0].message;
  }
  ASSERT_EQ(s.fmi().fmi2DoStep(s.component(), 0, kPeriod, fmi2True), fmi2OK) << s.log().all();
  // "chosen" holds the last accepted value, 5, not any of the discarded ones.
  EXPECT_EQ(s.get("chosen"), Value(5)) << "a discarded value was stored";
  EXPECT_EQ(s.get("high"), Value(1));
  // A valid item is still accepted after the discards, and the next step uses it.
  ASSERT_EQ(s.set("level", 1), fmi2OK);
  ASSERT_EQ(s.fmi().fmi2DoStep(s.component(), kPeriod, kPeriod, fmi2True), fmi2OK);
  EXPECT_EQ(s.get("chosen"), Value(1));
  s.free();
}

// ---- Instances ------------------------------------------------------------------------------

TEST(FmuInstances, OneInstancePerProcessAndModel) {
  FmuSession rate(kBuiltFmus[0]);
  FmuSession fusion(kBuiltFmus[1]);
  ASSERT_TRUE(rate.ready() && fusion.ready()) << rate.problem() << fusion.problem();
  // The rate model's functions are used for the second instantiation, so the refusal is for the
  // same model.
  const Fmi2Api& fmi = rate.fmi();
  ASSERT_NE(rate.start(), nullptr);
  LogRecorder second;
  // A second instance of a model that already has one is refused. Its own recorder catches the
  // message, since no instance exists to own it.
  EXPECT_EQ(fmi.fmi2Instantiate("second", fmi2CoSimulation, rate.guid().c_str(), "", &second.callbacks(),
                                fmi2False, fmi2False),
            nullptr);
  ASSERT_EQ(second.records().size(), 1u);
  EXPECT_NE(second.records()[0].message.find("canBeInstantiatedOnlyOncePerProcess"), std::string::npos);

  // The other model's FMU keeps its own record: both run side by side without touching each other.
  ASSERT_NE(fusion.start(), nullptr) << fusion.log().all();
  // Taken before the rate FMU steps. Equality afterwards shows the two binaries share no state.
  const auto fusion_before = fusion.snapshot();
  set_inputs(rate, nullptr, 7);
  ASSERT_EQ(fmi.fmi2DoStep(rate.component(), 0, kPeriod, fmi2True), fmi2OK);
  EXPECT_EQ(fusion.snapshot(), fusion_before);

  rate.free();
  // The once-per-process limit is lifted once the first instance is freed.
  EXPECT_NE(rate.instantiate(), nullptr) << "a new instance after the first is freed";
  rate.free();
  fusion.free();
}

TEST(FmuInstances, BadInstantiationsAreRefusedWithoutCrash) {
  FmuSession s(kBuiltFmus[0]);
  ASSERT_TRUE(s.ready()) << s.problem();
  const Fmi2Api& fmi = s.fmi();
  // Null callbacks are refused. No logger exists here, so only the null result is checked.
  EXPECT_EQ(fmi.fmi2Instantiate("x", fmi2CoSimulation, s.guid().c_str(), "", nullptr, fmi2False, fmi2False),
            nullptr);
  struct Case {
    const char* name;
    fmi2Type type;
    const char* guid;
    const char* mentions;
  };
  // Empty and null names, Model Exchange, a null GUID, and format directives in both the name and
  // the GUID. Each must be refused with exactly one message passed through "%s".
  const Case cases[] = {
      {"", fmi2CoSimulation, s.guid().c_str(), "name"},
      {nullptr, fmi2CoSimulation, s.guid().c_str(), "name"},
      {"x", fmi2ModelExchange, s.guid().c_str(), "Co-Simulation"},
      {"x", fmi2CoSimulation, nullptr, "guid"},
      // A message passed as the logger's format would print this differently or crash.
      {"%s%n%s", fmi2CoSimulation, "{%s%n%s%n}", "{%s%n%s%n}"},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case's expected text.
    SCOPED_TRACE(c.mentions);
    LogRecorder log;
    EXPECT_EQ(fmi.fmi2Instantiate(c.name, c.type, c.guid, "", &log.callbacks(), fmi2False, fmi2False),
              nullptr);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].format, "%s");
    EXPECT_NE(log.records()[0].message.find(c.mentions), std::string::npos) << log.records()[0].message;
  }
  // No instance: every call on a null or unknown component is an error, nothing crashes.
  int not_an_instance = 0;
  // A null component and the address of an int must both return an error.
  EXPECT_EQ(fmi.fmi2DoStep(nullptr, 0, kPeriod, fmi2True), fmi2Error);
  EXPECT_EQ(fmi.fmi2Reset(&not_an_instance), fmi2Error);
  fmi.fmi2FreeInstance(nullptr);
  // Freeing a null or unknown component must return without crashing.
  fmi.fmi2FreeInstance(&not_an_instance);
  // These calls need no instance and still answer.
  EXPECT_STREQ(fmi.fmi2GetVersion(), "2.0");
  EXPECT_STREQ(fmi.fmi2GetTypesPlatform(), "default");
  // None of the refused instantiations counts against the once-per-process limit.
  EXPECT_NE(s.instantiate(), nullptr) << "the refusals left no instance behind";
  s.free();
}

// An importer may pass no logger: every refusal keeps its status and nothing calls through null.
TEST(FmuInstances, WithoutALoggerRefusalsKeepTheirStatus) {
  FmuSession s(kBuiltFmus[0]);
  ASSERT_TRUE(s.ready()) << s.problem();
  const Fmi2Api& fmi = s.fmi();
  LogRecorder recorder;
  // A copy of working callbacks with only the logger removed.
  fmi2CallbackFunctions silent = recorder.callbacks();
  silent.logger = nullptr;
  // A GUID that does not match this FMU is refused.
  EXPECT_EQ(fmi.fmi2Instantiate("x", fmi2CoSimulation, "{not-this-fmu}", "", &silent, fmi2False, fmi2False),
            nullptr);
  const fmi2Component c =
      fmi.fmi2Instantiate("x", fmi2CoSimulation, s.guid().c_str(), "", &silent, fmi2False, fmi2False);
  ASSERT_NE(c, nullptr);
  // The one-instance limit holds without a logger too.
  EXPECT_EQ(fmi.fmi2Instantiate("y", fmi2CoSimulation, s.guid().c_str(), "", &silent, fmi2False, fmi2False),
            nullptr);
  const fmi2ValueReference period = s.variable("period").reference;
  const fmi2Real no_time = 0.0;
  // Period 0 is discarded, as in ImpossiblePeriodsAreDiscarded.
  EXPECT_EQ(fmi.fmi2SetReal(c, &period, 1, &no_time), fmi2Discard);
  const fmi2ValueReference unknown = 123456;
  fmi2Real value = 0.0;
  // An unknown reference is an error, and it puts the instance in error.
  EXPECT_EQ(fmi.fmi2GetReal(c, &unknown, 1, &value), fmi2Error);
  // The error from the unknown reference above still holds here.
  EXPECT_EQ(fmi.fmi2DoStep(c, 0, kPeriod, fmi2True), fmi2Error) << "an instance in error steps no more";
  EXPECT_EQ(fmi.fmi2Reset(c), fmi2OK);
  fmi.fmi2FreeInstance(c);
  // Succeeds only if fmi2FreeInstance released the silent instance.
  EXPECT_NE(s.instantiate(), nullptr) << "the silent instance was freed: " << s.log().all();
  s.free();
}

// ---- Saved states of other kinds --------------------------------------------------------------

TEST(FmuStates, StatesOfOtherKindsAreRefusedByName) {
  FmuSession rate(kBuiltFmus[0]);
  FmuSession fusion(kBuiltFmus[1]);
  ASSERT_TRUE(rate.ready() && fusion.ready());
  ASSERT_NE(rate.start(), nullptr);
  ASSERT_NE(fusion.start(), nullptr);
  const std::vector<char> own = serialized(rate);
  // The state must be longer than its header, so the damaged and truncated copies below still
  // carry a full header.
  ASSERT_GT(own.size(), fmi::state_format::kHeaderSize);
  // The plug-in's magic in the first 8 bytes, zeros after, and the same length as a real state.
  std::vector<char> plugin_file(own.size(), 0);
  std::memcpy(plugin_file.data(), fmi::state_format::kPluginStateMagic, 8);
  std::vector<char> damaged = own;
  // Flips the lowest bit of the last byte, leaving the header intact.
  damaged.back() ^= 1;
  std::vector<char> newer = own;
  // Claims a format version of 9. The message must quote it.
  newer[fmi::state_format::kVersionAt] = 9;
  const std::vector<char> truncated(own.begin(), own.end() - 1);
  struct Case {
    const char* name;
    std::vector<char> bytes;
    const char* mentions;
  };
  const Case cases[] = {
      {"a harrowSim state file of the plug-in", plugin_file, "harrowSim state file"},
      {"a state of the other model", serialized(fusion), "checksum"},
      {"one bit changed", damaged, "damaged"},
      {"another format", newer, "format 9"},
      {"one byte short", truncated, "bytes"},
      {"no state at all", std::vector<char>(40, 'x'), "not a serialized state"},
  };
  const Fmi2Api& fmi = rate.fmi();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rate.log().clear();
    fmi2FMUstate state = nullptr;
    EXPECT_EQ(fmi.fmi2DeSerializeFMUstate(rate.component(), c.bytes.data(), c.bytes.size(), &state),
              fmi2Error);
    // A refused deserialisation must leave the output pointer null.
    EXPECT_EQ(state, nullptr);
    ASSERT_EQ(rate.log().records().size(), 1u);
    EXPECT_NE(rate.log().records()[0].message.find(c.mentions), std::string::npos)
        << rate.log().records()[0].message;
    // Each refusal puts the instance in error, so it is reset and reinitialised before the next
    // case.
    ASSERT_EQ(fmi.fmi2Reset(rate.component()), fmi2OK);
    ASSERT_EQ(ready(rate), fmi2OK);
  }
  fmi2FMUstate state = nullptr;
  // The instance's own bytes are still accepted after all the refusals.
  EXPECT_EQ(fmi.fmi2DeSerializeFMUstate(rate.component(), own.data(), own.size(), &state), fmi2OK);
  EXPECT_EQ(fmi.fmi2FreeFMUstate(rate.component(), &state), fmi2OK);
  rate.free();
  fusion.free();
}

// ---- Abandoned cycles -------------------------------------------------------------------------

// A cycle the model abandons (a floating-point trap the importer enabled) makes the step an
// error with a message; the importer keeps its floating-point settings and can reset.
TEST(FmuSteps, AnAbandonedCycleIsAnError) {
  FmuSession s(kBuiltFmus[0]);
  ASSERT_TRUE(s.ready()) << s.problem();
  ASSERT_NE(s.start(), nullptr);
  // A signaling NaN in an input. With the button pressed, the cycle evidently uses it, and the
  // trap enabled below fires.
  ASSERT_EQ(s.set("joystickCmd", std::numeric_limits<double>::signaling_NaN()), fmi2OK);
  ASSERT_EQ(s.set("onButtonIsPressed", 1), fmi2OK);
  // Stale flags are cleared first, so only the step's own invalid operation can trap.
  feclearexcept(FE_ALL_EXCEPT);
  // glibc's feenableexcept returns -1 when the trap cannot be enabled.
  ASSERT_NE(feenableexcept(FE_INVALID), -1);
  const fmi2Status status = s.fmi().fmi2DoStep(s.component(), 0, kPeriod, fmi2True);
  // Read before disabling, to show the FMU left the importer's trap settings as it found them.
  const int traps_after = fegetexcept();
  // Traps are switched off before any assertion, so gtest's own code runs with default
  // floating-point settings.
  fedisableexcept(FE_ALL_EXCEPT);
  feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(status, fmi2Error);
  EXPECT_EQ(traps_after, FE_INVALID);
  ASSERT_EQ(s.log().records().size(), 1u);
  // The cycle is numbered 1 in the message.
  EXPECT_NE(s.log().records()[0].message.find("abandoned its cycle 1"), std::string::npos) << s.log().all();
  ASSERT_EQ(s.fmi().fmi2Reset(s.component()), fmi2OK);
  ASSERT_EQ(ready(s), fmi2OK);
  // A finite input, so that the steps after the reset run normally.
  ASSERT_EQ(s.set("joystickCmd", 30.0), fmi2OK);
  EXPECT_EQ(s.fmi().fmi2DoStep(s.component(), 0, kPeriod, fmi2True), fmi2OK);
  s.free();
}

// ---- Exports ------------------------------------------------------------------------------------

TEST(FmuBinaries, ExportTheFmiFunctionsAndNothingElse) {
  std::set<std::string> expected;
// Expands the shared function list into one name per FMI function.
#define HARROW_TEST_FMI2_NAME(result, name, parameters) expected.insert(#name);
  HARROW_FMI2_FUNCTIONS(HARROW_TEST_FMI2_NAME)
#undef HARROW_TEST_FMI2_NAME
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(HARROW_FMI2_FUNCTION_COUNT));
  for (const BuiltFmu& fmu : kBuiltFmus) {
    SCOPED_TRACE(fmu.model_identifier);
    std::string error;
    auto unpacked = UnpackedFmu::unpack(fmu.archive, error);
    ASSERT_NE(unpacked, nullptr) << error;
    // The names the binary defines and exports dynamically, read from the unpacked file.
    const auto names = testing::defined_dynamic_symbols(unpacked->binary(fmu.model_identifier));
    // Set equality: every FMI function is exported and no other symbol is.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  }
}

}  // namespace
}  // namespace harrow::test
