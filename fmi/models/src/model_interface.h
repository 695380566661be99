#ifndef HARROW_FMI_MODEL_INTERFACE_H
#define HARROW_FMI_MODEL_INTERFACE_H

// The simulator interface of the model library the glue is linked into: the glue drives the
// model through these functions only, as any simulator does.

#include <harrow/pmi/abi.h>

#include <cstdint>

// NOLINTBEGIN(readability-identifier-naming): the simulator interface's exports
extern "C" {
void PmiInitValues(PmiSimulator* simulator);
const char* PmiGetCheckSum();
const PmiScope* PmiGetMapping();
std::int32_t PmiGetDumpSize();
std::int32_t PmiInit();
std::int32_t PmiStep();
std::int32_t PmiStop();
void PmiGatherDumpData(void* block);
void PmiRestoreDumpData(const void* block);
}
// NOLINTEND(readability-identifier-naming)

#endif
