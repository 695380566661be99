// The simulator interface common to both model libraries: lifecycle, hooks, callbacks, dump.

#include "converters.h"
#include "gyrex.h"
#include "model_plugin_fixture.h"
#include "probe.h"

#include <unistd.h>
#include <cfenv>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <numeric>

namespace harrow::test {
namespace {

// Constants for one library: its input record size, its dump size (input plus context), its
// expected checksum and the name of its root reset function.
struct ModelCase {
  const char* name;
  const char* path;
  std::int32_t input_size;
  std::int32_t dump_size;
  const char* checksum;
  const char* root_reset;
};

void PrintTo(const ModelCase& model, std::ostream* os) { *os << model.name; }

// Both libraries must report this same types checksum.
constexpr const char* kTypesChecksum = "f79c40cc4a28a84eb05b013596813063";

const ModelCase kModels[] = {
    {"Gyrex", GYREX_LIBRARY, 16, 368, "aac4440a43ab417e9db583d9eb610145", "Gyrex_reset_Gyrex"},
    {"Fusion", FUSION_LIBRARY, 40, 1240, "737f4ca99e69b6aff09ca5103f301dd0", "probe_reset_FUSION"},
};

class ModelInterface : public ::testing::TestWithParam<ModelCase> {
 protected:
  void SetUp() override {
    library_ = load_model(GetParam().path);
    ASSERT_NE(library_, nullptr);
    inputs_ = exported<unsigned char>(*library_, "inputs_ctx");
    context_ = exported<unsigned char>(*library_, "outputs_ctx");
    ASSERT_TRUE(inputs_ != nullptr && context_ != nullptr);
  }

  const sim::PmiApi& pmi() const { return library_->api(); }
  std::size_t input_size() const { return static_cast<std::size_t>(GetParam().input_size); }
  // The context size is derived from the dump size, since a dump holds exactly the two records:
  // Gyrex has 368-16 = 352 bytes, Fusion 1240-40 = 1200.
  std::size_t context_size() const {
    return static_cast<std::size_t>(GetParam().dump_size - GetParam().input_size);
  }

  // The bytes a dump must hold: inputs_ctx, then outputs_ctx.
  std::vector<unsigned char> live_state() const {
    std::vector<unsigned char> state(inputs_, inputs_ + input_size());
    state.insert(state.end(), context_, context_ + context_size());
    return state;
  }

  std::vector<unsigned char> gather() const {
    // Prefilled with 0xEE, so any byte the gather leaves unwritten shows up as a mismatch against
    // the live records.
    std::vector<unsigned char> block(static_cast<std::size_t>(pmi().get_dump_size()), 0xEE);
    pmi().gather_dump_data(block.data());
    return block;
  }

  void fill_inputs(unsigned char seed) {
    for (std::size_t i = 0; i < input_size(); ++i)
      inputs_[i] = static_cast<unsigned char>(seed + 37 * i);
  }

  std::unique_ptr<sim::ModelLibrary> library_;
  unsigned char* inputs_ = nullptr;
  unsigned char* context_ = nullptr;
  PmiSimulator simulator_{};
};

TEST_P(ModelInterface, FreshLibraryIsZeroUntilInitValues) {
  // A copy of the file is a library this process has never loaded, whatever ran before.
  const std::filesystem::path copy = std::filesystem::path(::testing::TempDir()) /
                                     ("fresh_" + std::to_string(getpid()) + "_" + GetParam().name + ".so");
  // dlopen of a path already loaded returns the existing handle with its changed globals; a copy
  // under a new name gets its own zero-initialised data. The file can be removed right after
  // loading, because the mapping stays.
  std::filesystem::copy_file(GetParam().path, copy, std::filesystem::copy_options::overwrite_existing);
  library_ = load_model(copy.c_str());
  std::filesystem::remove(copy);
  ASSERT_NE(library_, nullptr);
  inputs_ = exported<unsigned char>(*library_, "inputs_ctx");
  context_ = exported<unsigned char>(*library_, "outputs_ctx");
  ASSERT_TRUE(inputs_ != nullptr && context_ != nullptr);
  // The version global is 0 until init_values, while rt_version is already 7 at load time.
  EXPECT_EQ(*exported<std::int32_t>(*library_, "nPmiRtVersion"), 0);
  EXPECT_EQ(*exported<std::int32_t>(*library_, "rt_version"), 7);
  EXPECT_EQ(*exported<PmiSimulator*>(*library_, "pSimulator"), nullptr);
  EXPECT_EQ(*exported<PmiUpdateCallback>(*library_, "UpdateSimulatorValuesCallback"), nullptr);
  EXPECT_EQ(*exported<PmiOutputMessageCallback>(*library_, "OutputMessageCallback"), nullptr);
  EXPECT_EQ(live_state(), std::vector<unsigned char>(static_cast<std::size_t>(GetParam().dump_size), 0));

  pmi().init_values(&simulator_);
  EXPECT_EQ(*exported<std::int32_t>(*library_, "nPmiRtVersion"), 7);
  EXPECT_EQ(*exported<PmiSimulator*>(*library_, "pSimulator"), &simulator_);
}

TEST_P(ModelInterface, IdentifiesTheModel) {
  EXPECT_STREQ(pmi().get_check_sum(), GetParam().checksum);
  // The exported variable and the getter must give the same pointer, not just equal text.
  EXPECT_EQ(*exported<const char*>(*library_, "_VXRUN_CheckSum"), pmi().get_check_sum());
  EXPECT_STREQ(pmi().get_types_check_sum(), kTypesChecksum);
  EXPECT_EQ(*exported<const char*>(*library_, "_VXRUN_TvuTypesCheckSum"), pmi().get_types_check_sum());
  EXPECT_EQ(pmi().get_sizeof_real(), 8);
  EXPECT_STREQ(pmi().get_default_real_format(), "%.5g");
  EXPECT_STREQ(*exported<const char*>(*library_, "strDefaultRealFormat"), "%.5g");
  EXPECT_EQ(*exported<const PmiScope*>(*library_, "pTop"), pmi().get_mapping());
  const auto* converter = static_cast<const ConverterTable*>(pmi().get_converter());
  ASSERT_NE(converter, nullptr);
  EXPECT_EQ(*exported<const ConverterTable*>(*library_, "pConverter"), converter);
  // The converter formats reals with 17 significant digits, unlike the default real format of
  // five.
  EXPECT_STREQ(converter->realFormat, "%.17g");
  EXPECT_EQ(converter->enumToString, library_->symbol("EnumToString"));
  EXPECT_EQ(converter->stringToEnum, library_->symbol("StringToEnum"));
  EXPECT_EQ(pmi().get_dump_size(), GetParam().dump_size);
  EXPECT_EQ(pmi().valid(), 1);
  EXPECT_EQ(pmi().notvalid(), 0);
}

struct HookLog {
  PmiSimulator record{};
  std::vector<std::pair<char, PmiSimulator*>> calls;
};
// The library passes the hooks a pointer to the record; because record is HookLog's first member,
// the cast gets back to the log holding it.
void log_before(PmiSimulator* r) { reinterpret_cast<HookLog*>(r)->calls.emplace_back('b', r); }
void log_after(PmiSimulator* r) { reinterpret_cast<HookLog*>(r)->calls.emplace_back('a', r); }

TEST_P(ModelInterface, StepCallsBothHooksInOrderWithTheRecord) {
  HookLog log;
  log.record = {nullptr, log_before, log_after};
  pmi().init_values(&log.record);
  ASSERT_EQ(pmi().init(), 1);
  // Init calls neither hook; each step calls before and then after, both with the registered
  // record, and reset and stop call none.
  EXPECT_TRUE(log.calls.empty()) << "only a step takes the input snapshot";
  ASSERT_EQ(pmi().step(), 1);
  ASSERT_EQ(pmi().step(), 1);
  const std::vector<std::pair<char, PmiSimulator*>> expected = {
      {'b', &log.record}, {'a', &log.record}, {'b', &log.record}, {'a', &log.record}};
  EXPECT_EQ(log.calls, expected);
  EXPECT_EQ(pmi().reset(), 1);
  EXPECT_EQ(pmi().stop(), 1);
  EXPECT_EQ(log.calls.size(), 4u);
}

struct CallbackLog {
  static inline int updates = 0;
  static inline std::vector<std::pair<std::int32_t, std::int32_t>> messages;
  static void update() { ++updates; }
  static void message(std::int32_t a, std::int32_t b) { messages.emplace_back(a, b); }
};

TEST_P(ModelInterface, CallbacksAreForwardedUnchangedAndHarmlessWhenUnset) {
  CallbackLog::updates = 0;
  CallbackLog::messages.clear();
  // Calls made before any callback is set must do nothing instead of crashing.
  pmi().update_simulator_values();
  pmi().output_message(1, 2);

  pmi().set_update_callback(CallbackLog::update);
  pmi().set_output_message_callback(CallbackLog::message);
  EXPECT_EQ(*exported<PmiUpdateCallback>(*library_, "UpdateSimulatorValuesCallback"), &CallbackLog::update);
  EXPECT_EQ(*exported<PmiOutputMessageCallback>(*library_, "OutputMessageCallback"), &CallbackLog::message);
  pmi().update_simulator_values();
  pmi().output_message(7, -3);
  // INT32_MIN checks that both arguments reach the callback unchanged, with no sign or width
  // change.
  pmi().output_message(std::numeric_limits<std::int32_t>::min(), 0);
  pmi().update_values();  // does nothing, calls nothing
  pmi().connect_external_inputs();

  pmi().set_update_callback(nullptr);
  pmi().set_output_message_callback(nullptr);
  pmi().update_simulator_values();
  pmi().output_message(5, 6);

  // Only the single update between set and unset counts; the later unset calls reach nothing.
  EXPECT_EQ(CallbackLog::updates, 1);
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
      {7, -3}, {std::numeric_limits<std::int32_t>::min(), 0}};
  EXPECT_EQ(CallbackLog::messages, expected);
}

TEST_P(ModelInterface, RestoredDumpBringsBackEveryByte) {
  pmi().init_values(&simulator_);
  ASSERT_EQ(pmi().init(), 1);
  fill_inputs(11);  // padding bytes of the input record included
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(pmi().step(), 1);
  const std::vector<unsigned char> saved = gather();
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(GetParam().dump_size));
  // The dump must equal the input record followed by the context record, byte for byte.
  EXPECT_EQ(saved, live_state());
  ASSERT_EQ(pmi().step(), 1);
  const std::vector<unsigned char> next = gather();

  fill_inputs(200);
  ASSERT_EQ(pmi().step(), 1);
  // Makes sure the perturbed step really changed the state, so the restore below has something to
  // undo.
  ASSERT_NE(live_state(), saved);

  pmi().restore_dump_data(saved.data());
  EXPECT_EQ(live_state(), saved);
  ASSERT_EQ(pmi().step(), 1);
  // Stepping from the restored state must give the dump taken one step after the save; this works
  // only if the restore brought back the inputs as well as the context.
  EXPECT_EQ(gather(), next) << "a restored state steps as the saved one did";
}

TEST_P(ModelInterface, MisuseIsHarmless) {
  // No hook record yet: the step runs without hooks instead of failing.
  EXPECT_EQ(pmi().init(), 1);
  EXPECT_EQ(pmi().step(), 1);
  const std::vector<unsigned char> before = live_state();
  // Null buffers for gather and restore must leave the live state as it was.
  pmi().gather_dump_data(nullptr);
  pmi().restore_dump_data(nullptr);
  EXPECT_EQ(live_state(), before);
}

TEST_P(ModelInterface, RootResetLeavesASteppedContextUnchanged) {
  pmi().init_values(&simulator_);
  ASSERT_EQ(pmi().init(), 1);
  fill_inputs(3);
  ASSERT_EQ(pmi().step(), 1);
  const std::vector<unsigned char> before = live_state();
  // Called on the live context directly, outside the interface; it must leave a context that has
  // already stepped unchanged.
  auto* const reset = reinterpret_cast<void (*)(void*)>(library_->symbol(GetParam().root_reset));
  ASSERT_NE(reset, nullptr);
  reset(context_);
  EXPECT_EQ(live_state(), before);
}

TEST_P(ModelInterface, StoppedModelCanBeInitialisedAgain) {
  pmi().init_values(&simulator_);
  ASSERT_EQ(pmi().init(), 1);
  const std::vector<unsigned char> initial(context_, context_ + context_size());
  fill_inputs(90);
  ASSERT_EQ(pmi().step(), 1);
  EXPECT_EQ(pmi().stop(), 1);
  ASSERT_EQ(pmi().init(), 1);
  // A second init after stop must rebuild the same context as the first, whatever the steps left
  // behind.
  EXPECT_EQ(std::vector<unsigned char>(context_, context_ + context_size()), initial);
}

INSTANTIATE_TEST_SUITE_P(BothModels, ModelInterface, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.name); });

// A step that raises a floating-point trap the simulator enabled is abandoned: PmiStep returns
// the negated trap code, the host survives with its floating-point settings and SIGFPE
// disposition as they were.
TEST(ModelStepRecovery, MathTrapAbandonsTheStep) {
  auto library = load_model(GYREX_LIBRARY);
  ASSERT_NE(library, nullptr);
  auto* const in = exported<GyrexInputs>(*library, "inputs_ctx");
  auto* const out = exported<GyrexContext>(*library, "outputs_ctx");
  PmiSimulator simulator{};
  library->api().init_values(&simulator);
  ASSERT_EQ(library->api().init(), 1);

  // The SIGFPE handler is recorded before the step so the test can check the library puts it back
  // afterwards.
  struct sigaction host_before {};
  sigaction(SIGFPE, nullptr, &host_before);
  in->joystickCmd = std::numeric_limits<double>::signaling_NaN();
  in->onButtonIsPressed = 1;
  feclearexcept(FE_ALL_EXCEPT);
  // The trap is enabled by the host, as a simulator would do; the step must report it rather than
  // kill the process.
  ASSERT_NE(feenableexcept(FE_INVALID), -1);
  const std::int32_t result = library->api().step();
  // Read before cleanup: the enabled trap mask must still be just FE_INVALID after the abandoned
  // step. The next two lines then clear traps and flags so later tests run without them.
  const int trapsAfter = fegetexcept();
  fedisableexcept(FE_ALL_EXCEPT);
  feclearexcept(FE_ALL_EXCEPT);

  EXPECT_EQ(result, -FPE_FLTINV);
  EXPECT_EQ(trapsAfter, FE_INVALID);
  struct sigaction host_after {};
  sigaction(SIGFPE, nullptr, &host_after);
  EXPECT_EQ(host_after.sa_handler, host_before.sa_handler);

  in->joystickCmd = 30.0;
  // A normal input after the trap steps again and gives a normal output, so an abandoned step
  // leaves the model usable.
  EXPECT_EQ(library->api().step(), 1);
  EXPECT_EQ(out->gyrex, 25.0);
}

}  // namespace
}  // namespace harrow::test
