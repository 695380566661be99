#ifndef HARROW_PMI_MODEL_BINDING_H
#define HARROW_PMI_MODEL_BINDING_H

// What a model library supplies to the simulator interface. The interface code is the same
// in every model library; each library defines the objects declared here for its one model.

#include <harrow/pmi/abi.h>

#include <cstdint>

namespace harrow::pmi {

struct ModelBinding {
    void* inputs;               // inputs_ctx, written by the simulator
    std::uint32_t inputSize;
    void* context;              // outputs_ctx
    std::uint32_t contextSize;
    void (*restoreInterface)(); // restore images (all zero) over inputs_ctx and outputs_ctx
    void (*snapshotInputs)();   // inputs_ctx -> the execution copy the cycle reads
    void (*init)();             // root init on outputs_ctx
    void (*reset)();            // root reset on outputs_ctx
    void (*cycle)();            // root cycle: execution copy -> outputs_ctx
};

extern const ModelBinding modelBinding;
extern const PmiScope modelTopScope;
extern const char modelCheckSum[];
extern const char modelTypesCheckSum[];

}  // namespace harrow::pmi

#endif
