#ifndef HARROW_PMI_MODEL_BINDING_H
#define HARROW_PMI_MODEL_BINDING_H

// What a model library supplies to the simulator interface. The interface code is the same
// in every model library; each library describes its one model (ModelDescription), makes the
// binding from it with bindModel and defines the objects declared here.

#include <harrow/pmi/abi.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace harrow::pmi {

struct ModelBinding {
  void* inputs;  // inputs_ctx, written by the simulator
  std::uint32_t inputSize;
  void* context;  // outputs_ctx
  std::uint32_t contextSize;
  void (*restoreInterface)();  // restore images (all zero) over inputs_ctx and outputs_ctx
  void (*snapshotInputs)();    // inputs_ctx -> the execution copy the cycle reads
  void (*init)();              // root init on outputs_ctx
  void (*reset)();             // root reset on outputs_ctx
  void (*cycle)();             // root cycle: execution copy -> outputs_ctx
};

extern const ModelBinding modelBinding;
extern const PmiScope modelTopScope;
extern const char modelCheckSum[];
extern const char modelTypesCheckSum[];

// The model's own name of each generated type (its enumerations and arrays), which the mapping
// tables do not carry: for tools that describe the model's variables to others, such as the
// enumeration types of an FMU. The predefined types need none.
struct TypeName {
  const TypeUtils* type;
  const char* name;
};
extern const TypeName modelTypeNames[];
extern const std::size_t modelTypeNameCount;

// A model as its library describes it: its two exported records and its root operator.
// copyInputs copies the input fields the way the model's generated code does (field by
// field), so the alignment bytes of the input record are never written by a restore.
template <class InputRecord, class ContextRecord>
struct ModelDescription {
  using Inputs = InputRecord;
  using Context = ContextRecord;

  Inputs& inputs;    // inputs_ctx
  Context& context;  // outputs_ctx
  void (*copyInputs)(Inputs& to, const Inputs& from);
  void (*init)(Context*);
  void (*reset)(Context*);
  void (*cycle)(const Inputs*, Context*);
};

namespace detail {

template <const auto& model>
struct BoundModel {
  using Inputs = typename std::remove_cvref_t<decltype(model)>::Inputs;
  using Context = typename std::remove_cvref_t<decltype(model)>::Context;

  static inline Inputs executionInputs{};
  // Never written, so they stay all zero: the state a reset returns to.
  static constexpr Inputs inputsRestoreImage{};
  static constexpr Context contextRestoreImage{};

  static void restoreInterface() {
    model.copyInputs(model.inputs, inputsRestoreImage);
    std::memcpy(&model.context, &contextRestoreImage, sizeof(Context));
  }
  static void snapshotInputs() { model.copyInputs(executionInputs, model.inputs); }
  static void init() { model.init(&model.context); }
  static void reset() { model.reset(&model.context); }
  static void cycle() { model.cycle(&executionInputs, &model.context); }
};

}  // namespace detail

// The binding of a described model, with its execution copy and restore images.
template <const auto& model>
consteval ModelBinding bindModel() {
  using Bound = detail::BoundModel<model>;
  return ModelBinding{
      &model.inputs,
      sizeof(typename Bound::Inputs),
      &model.context,
      sizeof(typename Bound::Context),
      Bound::restoreInterface,
      Bound::snapshotInputs,
      Bound::init,
      Bound::reset,
      Bound::cycle,
  };
}

}  // namespace harrow::pmi

#endif
