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

struct ModelCase {
  const char* name;
  const char* path;
  std::int32_t inputSize;
  std::int32_t dumpSize;
  const char* checksum;
  const char* rootReset;
};

void PrintTo(const ModelCase& model, std::ostream* os) { *os << model.name; }

constexpr const char* kTypesChecksum = "f79c40cc4a28a84eb05b013596813063";

const ModelCase kModels[] = {
    {"Gyrex", GYREX_LIBRARY, 16, 368, "aac4440a43ab417e9db583d9eb610145", "Gyrex_reset_Gyrex"},
    {"Fusion", FUSION_LIBRARY, 40, 1240, "737f4ca99e69b6aff09ca5103f301dd0", "probe_reset_FUSION"},
};

class ModelInterface : public ::testing::TestWithParam<ModelCase> {
 protected:
  void SetUp() override {
    library = loadModel(GetParam().path);
    ASSERT_NE(library, nullptr);
    inputs = exported<unsigned char>(*library, "inputs_ctx");
    context = exported<unsigned char>(*library, "outputs_ctx");
    ASSERT_TRUE(inputs != nullptr && context != nullptr);
  }

  const sim::PmiApi& pmi() const { return library->api(); }
  std::size_t inputSize() const { return static_cast<std::size_t>(GetParam().inputSize); }
  std::size_t contextSize() const {
    return static_cast<std::size_t>(GetParam().dumpSize - GetParam().inputSize);
  }

  // The bytes a dump must hold: inputs_ctx, then outputs_ctx.
  std::vector<unsigned char> liveState() const {
    std::vector<unsigned char> state(inputs, inputs + inputSize());
    state.insert(state.end(), context, context + contextSize());
    return state;
  }

  std::vector<unsigned char> gather() const {
    std::vector<unsigned char> block(static_cast<std::size_t>(pmi().getDumpSize()), 0xEE);
    pmi().gatherDumpData(block.data());
    return block;
  }

  void fillInputs(unsigned char seed) {
    for (std::size_t i = 0; i < inputSize(); ++i)
      inputs[i] = static_cast<unsigned char>(seed + 37 * i);
  }

  std::unique_ptr<sim::ModelLibrary> library;
  unsigned char* inputs = nullptr;
  unsigned char* context = nullptr;
  PmiSimulator simulator{};
};

TEST_P(ModelInterface, FreshLibraryIsZeroUntilInitValues) {
  // A copy of the file is a library this process has never loaded, whatever ran before.
  const std::filesystem::path copy = std::filesystem::path(::testing::TempDir()) /
                                     ("fresh_" + std::to_string(getpid()) + "_" + GetParam().name + ".so");
  std::filesystem::copy_file(GetParam().path, copy, std::filesystem::copy_options::overwrite_existing);
  library = loadModel(copy.c_str());
  std::filesystem::remove(copy);
  ASSERT_NE(library, nullptr);
  inputs = exported<unsigned char>(*library, "inputs_ctx");
  context = exported<unsigned char>(*library, "outputs_ctx");
  ASSERT_TRUE(inputs != nullptr && context != nullptr);
  EXPECT_EQ(*exported<std::int32_t>(*library, "nPmiRtVersion"), 0);
  EXPECT_EQ(*exported<std::int32_t>(*library, "rt_version"), 7);
  EXPECT_EQ(*exported<PmiSimulator*>(*library, "pSimulator"), nullptr);
  EXPECT_EQ(*exported<PmiUpdateCallback>(*library, "UpdateSimulatorValuesCallback"), nullptr);
  EXPECT_EQ(*exported<PmiOutputMessageCallback>(*library, "OutputMessageCallback"), nullptr);
  EXPECT_EQ(liveState(), std::vector<unsigned char>(static_cast<std::size_t>(GetParam().dumpSize), 0));

  pmi().initValues(&simulator);
  EXPECT_EQ(*exported<std::int32_t>(*library, "nPmiRtVersion"), 7);
  EXPECT_EQ(*exported<PmiSimulator*>(*library, "pSimulator"), &simulator);
}

TEST_P(ModelInterface, IdentifiesTheModel) {
  EXPECT_STREQ(pmi().getCheckSum(), GetParam().checksum);
  EXPECT_EQ(*exported<const char*>(*library, "_VXRUN_CheckSum"), pmi().getCheckSum());
  EXPECT_STREQ(pmi().getTypesCheckSum(), kTypesChecksum);
  EXPECT_EQ(*exported<const char*>(*library, "_VXRUN_TvuTypesCheckSum"), pmi().getTypesCheckSum());
  EXPECT_EQ(pmi().getSizeofReal(), 8);
  EXPECT_STREQ(pmi().getDefaultRealFormat(), "%.5g");
  EXPECT_STREQ(*exported<const char*>(*library, "strDefaultRealFormat"), "%.5g");
  EXPECT_EQ(*exported<const PmiScope*>(*library, "pTop"), pmi().getMapping());
  const auto* converter = static_cast<const ConverterTable*>(pmi().getConverter());
  ASSERT_NE(converter, nullptr);
  EXPECT_EQ(*exported<const ConverterTable*>(*library, "pConverter"), converter);
  EXPECT_STREQ(converter->realFormat, "%.17g");
  EXPECT_EQ(converter->enumToString, library->symbol("EnumToString"));
  EXPECT_EQ(converter->stringToEnum, library->symbol("StringToEnum"));
  EXPECT_EQ(pmi().getDumpSize(), GetParam().dumpSize);
  EXPECT_EQ(pmi().valid(), 1);
  EXPECT_EQ(pmi().notvalid(), 0);
}

struct HookLog {
  PmiSimulator record{};
  std::vector<std::pair<char, PmiSimulator*>> calls;
};
void logBefore(PmiSimulator* r) { reinterpret_cast<HookLog*>(r)->calls.emplace_back('b', r); }
void logAfter(PmiSimulator* r) { reinterpret_cast<HookLog*>(r)->calls.emplace_back('a', r); }

TEST_P(ModelInterface, StepCallsBothHooksInOrderWithTheRecord) {
  HookLog log;
  log.record = {nullptr, logBefore, logAfter};
  pmi().initValues(&log.record);
  ASSERT_EQ(pmi().init(), 1);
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
  pmi().updateSimulatorValues();
  pmi().outputMessage(1, 2);

  pmi().setUpdateCallback(CallbackLog::update);
  pmi().setOutputMessageCallback(CallbackLog::message);
  EXPECT_EQ(*exported<PmiUpdateCallback>(*library, "UpdateSimulatorValuesCallback"), &CallbackLog::update);
  EXPECT_EQ(*exported<PmiOutputMessageCallback>(*library, "OutputMessageCallback"), &CallbackLog::message);
  pmi().updateSimulatorValues();
  pmi().outputMessage(7, -3);
  pmi().outputMessage(std::numeric_limits<std::int32_t>::min(), 0);
  pmi().updateValues();  // does nothing, calls nothing
  pmi().connectExternalInputs();

  pmi().setUpdateCallback(nullptr);
  pmi().setOutputMessageCallback(nullptr);
  pmi().updateSimulatorValues();
  pmi().outputMessage(5, 6);

  EXPECT_EQ(CallbackLog::updates, 1);
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
      {7, -3}, {std::numeric_limits<std::int32_t>::min(), 0}};
  EXPECT_EQ(CallbackLog::messages, expected);
}

TEST_P(ModelInterface, RestoredDumpBringsBackEveryByte) {
  pmi().initValues(&simulator);
  ASSERT_EQ(pmi().init(), 1);
  fillInputs(11);  // padding bytes of the input record included
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(pmi().step(), 1);
  const std::vector<unsigned char> saved = gather();
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(GetParam().dumpSize));
  EXPECT_EQ(saved, liveState());
  ASSERT_EQ(pmi().step(), 1);
  const std::vector<unsigned char> next = gather();

  fillInputs(200);
  ASSERT_EQ(pmi().step(), 1);
  ASSERT_NE(liveState(), saved);

  pmi().restoreDumpData(saved.data());
  EXPECT_EQ(liveState(), saved);
  ASSERT_EQ(pmi().step(), 1);
  EXPECT_EQ(gather(), next) << "a restored state steps as the saved one did";
}

TEST_P(ModelInterface, MisuseIsHarmless) {
  // No hook record yet: the step runs without hooks instead of failing.
  EXPECT_EQ(pmi().init(), 1);
  EXPECT_EQ(pmi().step(), 1);
  const std::vector<unsigned char> before = liveState();
  pmi().gatherDumpData(nullptr);
  pmi().restoreDumpData(nullptr);
  EXPECT_EQ(liveState(), before);
}

TEST_P(ModelInterface, RootResetLeavesASteppedContextUnchanged) {
  pmi().initValues(&simulator);
  ASSERT_EQ(pmi().init(), 1);
  fillInputs(3);
  ASSERT_EQ(pmi().step(), 1);
  const std::vector<unsigned char> before = liveState();
  auto* const reset = reinterpret_cast<void (*)(void*)>(library->symbol(GetParam().rootReset));
  ASSERT_NE(reset, nullptr);
  reset(context);
  EXPECT_EQ(liveState(), before);
}

TEST_P(ModelInterface, StoppedModelCanBeInitialisedAgain) {
  pmi().initValues(&simulator);
  ASSERT_EQ(pmi().init(), 1);
  const std::vector<unsigned char> initial(context, context + contextSize());
  fillInputs(90);
  ASSERT_EQ(pmi().step(), 1);
  EXPECT_EQ(pmi().stop(), 1);
  ASSERT_EQ(pmi().init(), 1);
  EXPECT_EQ(std::vector<unsigned char>(context, context + contextSize()), initial);
}

INSTANTIATE_TEST_SUITE_P(BothModels, ModelInterface, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.name); });

// A step that raises a floating-point trap the simulator enabled is abandoned: PmiStep returns
// the negated trap code, the host survives with its floating-point settings and SIGFPE
// disposition as they were.
TEST(ModelStepRecovery, MathTrapAbandonsTheStep) {
  auto library = loadModel(GYREX_LIBRARY);
  ASSERT_NE(library, nullptr);
  auto* const in = exported<GyrexInputs>(*library, "inputs_ctx");
  auto* const out = exported<GyrexContext>(*library, "outputs_ctx");
  PmiSimulator simulator{};
  library->api().initValues(&simulator);
  ASSERT_EQ(library->api().init(), 1);

  struct sigaction hostBefore {};
  sigaction(SIGFPE, nullptr, &hostBefore);
  in->joystickCmd = std::numeric_limits<double>::signaling_NaN();
  in->onButtonIsPressed = 1;
  feclearexcept(FE_ALL_EXCEPT);
  ASSERT_NE(feenableexcept(FE_INVALID), -1);
  const std::int32_t result = library->api().step();
  const int trapsAfter = fegetexcept();
  fedisableexcept(FE_ALL_EXCEPT);
  feclearexcept(FE_ALL_EXCEPT);

  EXPECT_EQ(result, -FPE_FLTINV);
  EXPECT_EQ(trapsAfter, FE_INVALID);
  struct sigaction hostAfter {};
  sigaction(SIGFPE, nullptr, &hostAfter);
  EXPECT_EQ(hostAfter.sa_handler, hostBefore.sa_handler);

  in->joystickCmd = 30.0;
  EXPECT_EQ(library->api().step(), 1);
  EXPECT_EQ(out->gyrex, 25.0);
}

}  // namespace
}  // namespace harrow::test
