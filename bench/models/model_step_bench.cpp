// PmiStep of each model library loaded with dlopen, against its root cycle function called
// directly on records of this process (the operators are linked in), and the cost of a dump
// gathered and restored.

#include "gyrex.h"
#include "model_library.h"
#include "probe.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Opens the library with all symbols resolved at once and kept local; on failure the benchmark is
// marked skipped with the loader's message and null comes back, so each caller must return at
// once.
std::unique_ptr<harrow::sim::ModelLibrary> open_model(benchmark::State& state, const char* path) {
  std::string error;
  auto library = harrow::sim::ModelLibrary::open(path, RTLD_NOW | RTLD_LOCAL, error);
  if (!library)
    state.SkipWithError(error.c_str());
  return library;
}

void set_rate_input(GyrexInputs& in, std::int64_t i) {
  // Cycles the command through -40 to 40, one step per call: i = 0 gives -40, 80 gives 40, 81
  // starts again at -40.
  in.joystickCmd = static_cast<double>(i % 81 - 40);
  in.onButtonIsPressed = 1;
}

void set_fusion_input(ProbeInputs& in, std::int64_t i) {
  // All ten inputs get values 0 to 96 that shift with both i and k; for i = 1, k = 2 it is (7 +
  // 26) % 97 = 33.
  for (int k = 0; k < 10; ++k)
    in.input1[k] = static_cast<rtk_int>((i * 7 + k * 13) % 97);
}

template <class Inputs, void (*SetInput)(Inputs&, std::int64_t)>
void pmi_step(benchmark::State& state, const char* path) {
  auto library = open_model(state, path);
  if (!library)
    return;
  // The inputs record lives in the loaded library, reached by its exported name, so each iteration
  // writes the model's own inputs before its step.
  auto* in = library->data<Inputs>("inputs_ctx");
  PmiSimulator simulator{};
  // Default values from a zeroed simulator record, then init, both before any step.
  library->api().init_values(&simulator);
  library->api().init();
  std::int64_t i = 0;
  for (auto _ : state) {
    SetInput(*in, i++);
    benchmark::DoNotOptimize(library->api().step());
  }
}

void BM_PmiStep_Gyrex(benchmark::State& state) {
  pmi_step<GyrexInputs, set_rate_input>(state, GYREX_LIBRARY);
}
void BM_PmiStep_Fusion(benchmark::State& state) {
  pmi_step<ProbeInputs, set_fusion_input>(state, FUSION_LIBRARY);
}

// The root cycle on records of this process, static like the library's own.
template <class Inputs, class Context, void (*Init)(Context*), void (*Cycle)(const Inputs*, Context*),
          void (*SetInput)(Inputs&, std::int64_t)>
void direct_cycle(benchmark::State& state) {
  // Static, so zeroed once per process; input fields SetInput never writes stay zero, since Cycle
  // only reads them, while Init restarts the context each run.
  static Inputs in;
  static Context ctx;
  Init(&ctx);
  std::int64_t i = 0;
  for (auto _ : state) {
    SetInput(in, i++);
    Cycle(&in, &ctx);
    benchmark::ClobberMemory();
  }
}

void BM_DirectCycle_Gyrex(benchmark::State& state) {
  direct_cycle<GyrexInputs, GyrexContext, Gyrex_init_Gyrex, Gyrex_Gyrex, set_rate_input>(state);
}
void BM_DirectCycle_Fusion(benchmark::State& state) {
  direct_cycle<ProbeInputs, ProbeContext, probe_init_FUSION, probe_FUSION, set_fusion_input>(state);
}

void gather_restore(benchmark::State& state, const char* path) {
  auto library = open_model(state, path);
  if (!library)
    return;
  PmiSimulator simulator{};
  library->api().init_values(&simulator);
  library->api().init();
  // One step first, so the dump holds a model that has already run; the block is sized from the
  // library's own dump size.
  library->api().step();
  std::vector<unsigned char> block(static_cast<std::size_t>(library->api().get_dump_size()));
  for (auto _ : state) {
    library->api().gather_dump_data(block.data());
    benchmark::ClobberMemory();
    library->api().restore_dump_data(block.data());
    benchmark::ClobberMemory();
  }
  // Twice the block per iteration: copied out, then restored.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()) * 2);
}

void BM_DumpGatherRestore_Gyrex(benchmark::State& state) { gather_restore(state, GYREX_LIBRARY); }
void BM_DumpGatherRestore_Fusion(benchmark::State& state) { gather_restore(state, FUSION_LIBRARY); }

BENCHMARK(BM_PmiStep_Gyrex);
BENCHMARK(BM_DirectCycle_Gyrex);
BENCHMARK(BM_PmiStep_Fusion);
BENCHMARK(BM_DirectCycle_Fusion);
BENCHMARK(BM_DumpGatherRestore_Gyrex);
BENCHMARK(BM_DumpGatherRestore_Fusion);

}  // namespace

BENCHMARK_MAIN();
