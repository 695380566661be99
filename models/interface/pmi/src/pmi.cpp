// The simulator interface of a model library: the same code in every model library, bound to
// the library's one model through the objects of model_binding.h.

#include "step_recovery.h"

#include <harrow/export.h>
#include <harrow/pmi/abi.h>
#include <harrow/pmi/model_binding.h>

#include "converters.h"

#include <cstdint>
#include <cstring>

using harrow::pmi::kModelBinding;

// NOLINTBEGIN(readability-identifier-naming): the simulator interface's exports
extern "C" {

// Constant exports: declared extern first, since a const definition alone has internal linkage.
HARROW_API extern const std::int32_t rt_version;
HARROW_API extern const PmiScope* const pTop;
HARROW_API extern const char* const _VXRUN_CheckSum;
HARROW_API extern const char* const _VXRUN_TvuTypesCheckSum;
HARROW_API extern const char* const strDefaultRealFormat;
HARROW_API extern const ConverterTable* const pConverter;

HARROW_API PmiSimulator* pSimulator = nullptr;
const std::int32_t rt_version = 7;
HARROW_API std::int32_t nPmiRtVersion = 0;
HARROW_API PmiUpdateCallback UpdateSimulatorValuesCallback = nullptr;
HARROW_API PmiOutputMessageCallback OutputMessageCallback = nullptr;
const PmiScope* const pTop = &harrow::pmi::kModelTopScope;
const char* const _VXRUN_CheckSum = harrow::pmi::kModelCheckSum;
const char* const _VXRUN_TvuTypesCheckSum = harrow::pmi::kModelTypesCheckSum;
const char* const strDefaultRealFormat = "%.5g";
const ConverterTable* const pConverter = &converter;

}  // extern "C"
// NOLINTEND(readability-identifier-naming)

namespace {

// NOLINTNEXTLINE(readability-identifier-naming): the model's hook, named as models name it
void _VXRUN_RestoreInterface() { kModelBinding.restore_interface(); }

// The simulator may lock its inputs in the first hook and unlock them in the second: the
// inputs are read only between the two. A hook record or hook that is not there is skipped.
void call_hook(PmiSnapshotHook PmiSimulator::*hook) {
  PmiSimulator* const simulator = pSimulator;
  if (simulator != nullptr && simulator->*hook != nullptr)
    (simulator->*hook)(simulator);
}

// NOLINTNEXTLINE(readability-identifier-naming): the model's hook, named as models name it
void _VXRUN_ExecuteInterface() {
  call_hook(&PmiSimulator::beforeSnapshot);
  kModelBinding.snapshot_inputs();
  call_hook(&PmiSimulator::afterSnapshot);
}

}  // namespace

// NOLINTBEGIN(readability-identifier-naming): the simulator interface's exports
extern "C" {

HARROW_API void PmiInitValues(PmiSimulator* simulator) {
  pSimulator = simulator;
  nPmiRtVersion = rt_version;
}

HARROW_API void PmiSetUpdateCallback(PmiUpdateCallback callback) { UpdateSimulatorValuesCallback = callback; }

HARROW_API void PmiSetOutputMessageCallback(PmiOutputMessageCallback callback) {
  OutputMessageCallback = callback;
}

HARROW_API const char* PmiGetCheckSum() { return harrow::pmi::kModelCheckSum; }
HARROW_API const char* PmiGetTvuTypesCheckSum() { return harrow::pmi::kModelTypesCheckSum; }
HARROW_API const PmiScope* PmiGetMapping() { return &harrow::pmi::kModelTopScope; }
HARROW_API const ConverterTable* PmiGetConverter() { return &converter; }
HARROW_API std::int32_t PmiGetSizeofReal() { return static_cast<std::int32_t>(sizeof(double)); }
HARROW_API const char* PmiGetDefaultRealFormat() { return strDefaultRealFormat; }

HARROW_API std::int32_t PmiGetDumpSize() {
  return static_cast<std::int32_t>(kModelBinding.input_size + kModelBinding.context_size);
}

HARROW_API std::int32_t SimInit() {
  _VXRUN_RestoreInterface();
  kModelBinding.init();
  return 1;
}

HARROW_API std::int32_t SimReset() {
  _VXRUN_RestoreInterface();
  kModelBinding.reset();
  return 1;
}

HARROW_API std::int32_t SimStep() {
  _VXRUN_ExecuteInterface();
  kModelBinding.cycle();
  return 1;
}

HARROW_API std::int32_t SimStop() { return 1; }

HARROW_API std::int32_t PmiInit() { return SimInit(); }
HARROW_API std::int32_t PmiStep() { return harrow::pmi::run_recoverable(SimStep); }
HARROW_API std::int32_t PmiReset() { return SimReset(); }
HARROW_API std::int32_t PmiStop() { return SimStop(); }

// The dump: the bytes of inputs_ctx, then those of outputs_ctx. A null block is ignored.
HARROW_API void PmiGatherDumpData(void* block) {
  if (block == nullptr)
    return;
  auto* const bytes = static_cast<unsigned char*>(block);
  std::memcpy(bytes, kModelBinding.inputs, kModelBinding.input_size);
  std::memcpy(bytes + kModelBinding.input_size, kModelBinding.context, kModelBinding.context_size);
}

HARROW_API void PmiRestoreDumpData(const void* block) {
  if (block == nullptr)
    return;
  const auto* const bytes = static_cast<const unsigned char*>(block);
  std::memcpy(kModelBinding.inputs, bytes, kModelBinding.input_size);
  std::memcpy(kModelBinding.context, bytes + kModelBinding.input_size, kModelBinding.context_size);
}

HARROW_API void PmiUpdateValues() {}
HARROW_API void PmiConnectExternalInputs() {}

HARROW_API void UpdateSimulatorValues() {
  if (UpdateSimulatorValuesCallback != nullptr)
    UpdateSimulatorValuesCallback();
}

HARROW_API void PmiOutputMessage(std::int32_t first, std::int32_t second) {
  if (OutputMessageCallback != nullptr)
    OutputMessageCallback(first, second);
}

HARROW_API std::int32_t valid() { return 1; }
HARROW_API std::int32_t notvalid() { return 0; }

}  // extern "C"
// NOLINTEND(readability-identifier-naming)
