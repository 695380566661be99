#ifndef HARROW_PMI_MODEL_BINDING_H
#define HARROW_PMI_MODEL_BINDING_H

// What a model library supplies to the simulator interface. The interface code is the same
// in every model library; each library describes its one model (ModelDescription), makes the
// binding from it with bind_model and defines the objects declared here.

#include <harrow/pmi/abi.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace harrow::pmi {

struct ModelBinding {
  void* inputs;  // inputs_ctx, written by the simulator
  std::uint32_t input_size;
  void* context;  // outputs_ctx
  std::uint32_t context_size;
  void (*restore_interface)();  // restore images (all zero) over inputs_ctx and outputs_ctx
  void (*snapshot_inputs)();    // inputs_ctx -> the execution copy the cycle reads
  void (*init)();               // root init on outputs_ctx
  void (*reset)();              // root reset on outputs_ctx
  void (*cycle)();              // root cycle: execution copy -> outputs_ctx
};

extern const ModelBinding kModelBinding;
extern const PmiScope kModelTopScope;
extern const char kModelCheckSum[];
extern const char kModelTypesCheckSum[];

// The model's own name of each generated type (its enumerations and arrays), which the mapping
// tables do not carry: for tools that describe the model's variables to others, such as the
// enumeration types of an FMU. The predefined types need none.
struct TypeName {
  const TypeUtils* type;
  const char* name;
};
extern const TypeName kModelTypeNames[];
extern const std::size_t kModelTypeNameCount;

// A model as its library describes it: its two exported records and its root operator.
// copy_inputs copies the input fields the way the model's generated code does (field by
// field), so the alignment bytes of the input record are never written by a restore.
template <class InputRecord, class ContextRecord>
struct ModelDescription {
  using Inputs = InputRecord;
  using Context = ContextRecord;

  Inputs& inputs;    // inputs_ctx
  Context& context;  // outputs_ctx
  void (*copy_inputs)(Inputs& to, const Inputs& from);
  void (*init)(Context*);
  void (*reset)(Context*);
  void (*cycle)(const Inputs*, Context*);
};

namespace detail {

template <const auto& Model>
struct BoundModel {
  using Inputs = typename std::remove_cvref_t<decltype(Model)>::Inputs;
  using Context = typename std::remove_cvref_t<decltype(Model)>::Context;

  static inline Inputs execution_inputs{};
  // Never written, so they stay all zero: the state a reset returns to.
  static constexpr Inputs kInputsRestoreImage{};
  static constexpr Context kContextRestoreImage{};

  static void restore_interface() {
    Model.copy_inputs(Model.inputs, kInputsRestoreImage);
    std::memcpy(&Model.context, &kContextRestoreImage, sizeof(Context));
  }
  static void snapshot_inputs() { Model.copy_inputs(execution_inputs, Model.inputs); }
  static void init() { Model.init(&Model.context); }
  static void reset() { Model.reset(&Model.context); }
  static void cycle() { Model.cycle(&execution_inputs, &Model.context); }
};

}  // namespace detail

// The binding of a described model, with its execution copy and restore images.
template <const auto& Model>
consteval ModelBinding bind_model() {
  using Bound = detail::BoundModel<Model>;
  return ModelBinding{
      &Model.inputs,
      sizeof(typename Bound::Inputs),
      &Model.context,
      sizeof(typename Bound::Context),
      Bound::restore_interface,
      Bound::snapshot_inputs,
      Bound::init,
      Bound::reset,
      Bound::cycle,
  };
}

}  // namespace harrow::pmi

#endif
