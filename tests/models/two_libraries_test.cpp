// Both model libraries in one process, exporting the same names: the first loaded with global
// symbols, so that a library not bound to its own symbols would call into or write into it.

#include "gyrex.h"
#include "model_plugin_fixture.h"
#include "probe.h"

namespace harrow::test {
namespace {

// The counter sits after the record, and the record is the first member, so the hook reaches the
// counter from the record pointer it receives.
struct CountingRecord {
  PmiSimulator record{};
  int snapshots = 0;
};
void count_snapshot(PmiSimulator* r) { ++reinterpret_cast<CountingRecord*>(r)->snapshots; }

TEST(TwoModelLibraries, SteppedAlternatelyNeitherDisturbsTheOther) {
  // Only the rate library goes into the global scope; the fusion library is loaded local.
  auto rate = load_model(GYREX_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
  auto fusion = load_model(FUSION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(rate != nullptr && fusion != nullptr);
  // The global scope now resolves the shared names to the rate library.
  ASSERT_EQ(dlsym(RTLD_DEFAULT, "PmiStep"), rate->symbol("PmiStep"));
  ASSERT_NE(fusion->symbol("PmiStep"), rate->symbol("PmiStep"));

  auto* const rateIn = exported<GyrexInputs>(*rate, "inputs_ctx");
  auto* const rateOut = exported<GyrexContext>(*rate, "outputs_ctx");
  auto* const fusionIn = exported<ProbeInputs>(*fusion, "inputs_ctx");
  auto* const fusionOut = exported<ProbeContext>(*fusion, "outputs_ctx");
  ASSERT_TRUE(rateIn && rateOut && fusionIn && fusionOut);

  // Each library gets its own counting record, and the counts later show which library called its
  // hook how often.
  CountingRecord rate_hooks, fusion_hooks;
  rate_hooks.record = {nullptr, count_snapshot, nullptr};
  fusion_hooks.record = {nullptr, count_snapshot, nullptr};
  const sim::PmiApi& r = rate->api();
  const sim::PmiApi& f = fusion->api();
  r.init_values(&rate_hooks.record);
  f.init_values(&fusion_hooks.record);
  // Each library must keep the record registered with it, not the one given to the other library.
  EXPECT_EQ(*exported<PmiSimulator*>(*rate, "pSimulator"), &rate_hooks.record);
  EXPECT_EQ(*exported<PmiSimulator*>(*fusion, "pSimulator"), &fusion_hooks.record);
  EXPECT_EQ(r.get_dump_size(), 368);
  EXPECT_EQ(f.get_dump_size(), 1240);
  EXPECT_STRNE(r.get_check_sum(), f.get_check_sum());
  EXPECT_STREQ(r.get_mapping()->entries[0].name, "Gyrex::Gyrex");
  EXPECT_STREQ(f.get_mapping()->entries[0].name, "FUSION::probe");

  // Each library's tables point to its own type records.
  const void* rate_real = rate->symbol("_Type_rtk_real_Utils");
  const void* fusion_real = fusion->symbol("_Type_rtk_real_Utils");
  ASSERT_TRUE(rate_real != nullptr && fusion_real != nullptr);
  EXPECT_NE(rate_real, fusion_real);
  // Looks up a variable's type record by name in the first top-level scope and returns null if the
  // name is absent.
  const auto typeOf = [](const PmiScope* top, const char* name) -> const void* {
    const PmiScope* root = top->entries[0].subScope;
    for (std::int32_t i = 0; i < root->count; ++i) {
      if (std::string(root->entries[i].name) == name)
        return root->entries[i].type;
    }
    return nullptr;
  };
  EXPECT_EQ(typeOf(r.get_mapping(), "gyrex"), rate_real);
  EXPECT_EQ(typeOf(f.get_mapping(), "output1"), fusion_real);
  EXPECT_NE(r.get_converter(), f.get_converter());

  ASSERT_EQ(r.init(), 1);
  ASSERT_EQ(f.init(), 1);
  const double commands[] = {30.0, -7.5, -40.0, 12.0};
  // Each cycle steps rate, fusion, then rate again, comparing byte images of the other model's
  // context before and after each step, so any cross-library write shows up as a change.
  for (int cycle = 0; cycle < 4; ++cycle) {
    rateIn->joystickCmd = commands[cycle];
    rateIn->onButtonIsPressed = 1;
    for (int i = 0; i < 10; ++i)
      fusionIn->input1[i] = 100 - 10 * i - cycle;

    ASSERT_EQ(r.step(), 1);
    const std::vector<unsigned char> rateState = bytes_of(*rateOut);
    const std::vector<unsigned char> fusionBefore = bytes_of(*fusionOut);
    ASSERT_EQ(f.step(), 1);
    EXPECT_EQ(bytes_of(*rateOut), rateState) << "the fusion step wrote into the rate model";
    const std::vector<unsigned char> fusionState = bytes_of(*fusionOut);
    EXPECT_NE(fusionState, fusionBefore);
    ASSERT_EQ(r.step(), 1);
    EXPECT_EQ(bytes_of(*fusionOut), fusionState) << "the rate step wrote into the fusion model";

    // Clamping to ±25 shows the rate model ran its own code on its own inputs.
    EXPECT_EQ(rateOut->gyrex, std::max(-25.0, std::min(25.0, commands[cycle])));
    EXPECT_EQ(fusionOut->output3, 10 - cycle);
  }
  // Two rate steps per cycle over four cycles give 8 hook calls and one fusion step per cycle
  // gives 4, so init called no hook.
  EXPECT_EQ(rate_hooks.snapshots, 8);
  EXPECT_EQ(fusion_hooks.snapshots, 4);

  // Resetting fusion zeroes only its context; the rate model keeps the last cycle's output of 12,
  // which raised no right warning.
  ASSERT_EQ(f.reset(), 1);
  EXPECT_TRUE(all_zero(*fusionOut));
  EXPECT_EQ(rateOut->rightWarning, 0);
  EXPECT_EQ(rateOut->gyrex, 12.0);
}

}  // namespace
}  // namespace harrow::test
