// The rate model's side of the simulator interface: its one instance in static storage, its
// description for the interface code, its checksums and its mapping tables.

#include "gyrex.h"
#include "gyrex_types.h"

#include <harrow/export.h>
#include <harrow/pmi/mapping_builder.h>
#include <harrow/pmi/model_binding.h>

extern "C" {
// The model's one instance: every root-scope mapping entry points into these two objects by
// absolute address, and kRateModel hands both to bind_model. C linkage keeps their names
// unmangled.
HARROW_API GyrexInputs inputs_ctx;
HARROW_API GyrexContext outputs_ctx;
}

namespace {

// The input fields one by one, as the generated code copies them.
void copy_inputs(GyrexInputs& to, const GyrexInputs& from) {
  // Copying field by field leaves the 7 padding bytes of the destination as they were.
  to.joystickCmd = from.joystickCmd;
  to.onButtonIsPressed = from.onButtonIsPressed;
}

// Bundles the two instances with the input copier and the root's init, reset and cycle functions;
// it can be constexpr because it holds only addresses of objects and functions with static
// storage.
constexpr harrow::pmi::ModelDescription<GyrexInputs, GyrexContext> kRateModel{
    inputs_ctx, outputs_ctx, copy_inputs, Gyrex_init_Gyrex, Gyrex_reset_Gyrex, Gyrex_Gyrex,
};

// 16 bytes of inputs plus 352 of context give 368.
static_assert(sizeof(GyrexInputs) + sizeof(GyrexContext) == 368, "dump size of the rate model");

}  // namespace

namespace harrow::pmi {

// constinit requires the binding to be built during constant initialization, so no dynamic
// initializer runs for it and other translation units never see it half-built.
constinit const ModelBinding kModelBinding = bind_model<kRateModel>();

const char kModelCheckSum[] = "aac4440a43ab417e9db583d9eb610145";
const char kModelTypesCheckSum[] = "f79c40cc4a28a84eb05b013596813063";

}  // namespace harrow::pmi

// ---- Mapping tables -------------------------------------------------------------------------

namespace {

using namespace harrow::pmi::mapping;
namespace types = harrow::models::gyrex_types;

// Turns an offset inside GyrexLimiterSymmetrical into one inside GyrexCalculateContext:
// Upper_limit at 96 in the limiter plus the limiter's 8 gives 104, as asserted in gyrex.h.
constexpr std::size_t in_limiter(std::size_t member) {
  return offsetof(GyrexCalculateContext, limiter) + member;
}
// Same for the abs block inside GyrexModeContext: GyrexAbs::_L1 at 48 plus 8 gives 56.
constexpr std::size_t in_abs(std::size_t member) { return offsetof(GyrexModeContext, abs) + member; }

// Ten entries, each carrying its position as its index; the limiter's input, limit and centre
// fields have no entry.
constexpr auto kLimiterEntries = scope_entries<10>({
    variable(PMI_OUTPUT, "LS_Output", 0, offset(in_limiter(offsetof(GyrexLimiterSymmetrical, LS_Output))),
             sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "Upper_limit", 1, offset(in_limiter(offsetof(GyrexLimiterSymmetrical, Upper_limit))),
             sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "Lower_limit", 2, offset(in_limiter(offsetof(GyrexLimiterSymmetrical, Lower_limit))),
             sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L1", 3, offset(in_limiter(offsetof(GyrexLimiterSymmetrical, _L1))),
             sizeof(rtk_bool), types::boolean),
    variable(PMI_LOCAL, "_L10", 4, offset(in_limiter(offsetof(GyrexLimiterSymmetrical, _L10))),
             sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L2", 5, offset(in_limiter(offsetof(GyrexLimiterSymmetrical, _L2))),
             sizeof(rtk_bool), types::boolean),
    variable(PMI_LOCAL, "_L5", 6, offset(in_limiter(offsetof(GyrexLimiterSymmetrical, _L5))),
             sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L7", 7, offset(in_limiter(offsetof(GyrexLimiterSymmetrical, _L7))),
             sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L8", 8, offset(in_limiter(offsetof(GyrexLimiterSymmetrical, _L8))),
             sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L9", 9, offset(in_limiter(offsetof(GyrexLimiterSymmetrical, _L9))),
             sizeof(rtk_real), types::real),
});
// The nested scope's name is the calculate scope's name followed directly by the expanded instance
// name and a slash; kAbsScope is named the same way.
constexpr PmiScope kLimiterScope =
    scope("Gyrex::GyrexCalculate/ GyrexCalculate_Gyrexslopekit::LimiterSymmetrical 1/", kLimiterEntries);

// The expanded limiter has no address or size of its own: in_limiter already gave its entries
// offsets from the start of GyrexCalculateContext, the same base as _L1 to gyrex here.
constexpr auto kCalculateEntries = scope_entries<5>({
    expanded_instance("slopekit::LimiterSymmetrical 1", 0, &kLimiterScope),
    variable(PMI_LOCAL, "_L1", 1, offset(offsetof(GyrexCalculateContext, _L1)), sizeof(rtk_real),
             types::real),
    variable(PMI_LOCAL, "_L2", 2, offset(offsetof(GyrexCalculateContext, _L2)), sizeof(rtk_real),
             types::real),
    variable(PMI_LOCAL, "_L3", 3, offset(offsetof(GyrexCalculateContext, _L3)), sizeof(rtk_real),
             types::real),
    variable(PMI_OUTPUT, "gyrex", 4, offset(offsetof(GyrexCalculateContext, gyrex)), sizeof(rtk_real),
             types::real),
});
constexpr PmiScope kCalculateScope = scope("Gyrex::GyrexCalculate/ GyrexCalculate_Gyrex", kCalculateEntries);

// Six of the seven GyrexAbs fields; input is left out.
constexpr auto kAbsEntries = scope_entries<6>({
    variable(PMI_OUTPUT, "A_Output", 0, offset(in_abs(offsetof(GyrexAbs, A_Output))), sizeof(rtk_real),
             types::real),
    variable(PMI_LOCAL, "_L1", 1, offset(in_abs(offsetof(GyrexAbs, _L1))), sizeof(rtk_bool), types::boolean),
    variable(PMI_LOCAL, "_L2", 2, offset(in_abs(offsetof(GyrexAbs, _L2))), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L3", 3, offset(in_abs(offsetof(GyrexAbs, _L3))), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L5", 4, offset(in_abs(offsetof(GyrexAbs, _L5))), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L8", 5, offset(in_abs(offsetof(GyrexAbs, _L8))), sizeof(rtk_real), types::real),
});
constexpr PmiScope kAbsScope = scope("Gyrex::GyrexMode/ GyrexMode_Gyrexmath::Abs 1/", kAbsEntries);

// One expanded instance, ten locals and the mode output make twelve; the five-entry calculate
// scope and the eight-entry warning scope count the same way.
constexpr auto kModeEntries = scope_entries<12>({
    expanded_instance("math::Abs 1", 0, &kAbsScope),
    variable(PMI_LOCAL, "_L1", 1, offset(offsetof(GyrexModeContext, _L1)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L2", 2, offset(offsetof(GyrexModeContext, _L2)), sizeof(rtk_bool), types::boolean),
    variable(PMI_LOCAL, "_L3", 3, offset(offsetof(GyrexModeContext, _L3)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L4", 4, offset(offsetof(GyrexModeContext, _L4)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L5", 5, offset(offsetof(GyrexModeContext, _L5)), sizeof(teRollMode_Gyrex),
             types::rollMode),
    variable(PMI_LOCAL, "_L6", 6, offset(offsetof(GyrexModeContext, _L6)), sizeof(teRollMode_Gyrex),
             types::rollMode),
    variable(PMI_LOCAL, "_L7", 7, offset(offsetof(GyrexModeContext, _L7)), sizeof(teRollMode_Gyrex),
             types::rollMode),
    variable(PMI_LOCAL, "_L8", 8, offset(offsetof(GyrexModeContext, _L8)), sizeof(rtk_bool), types::boolean),
    variable(PMI_LOCAL, "_L9", 9, offset(offsetof(GyrexModeContext, _L9)), sizeof(teRollMode_Gyrex),
             types::rollMode),
    variable(PMI_LOCAL, "_L10", 10, offset(offsetof(GyrexModeContext, _L10)), sizeof(teRollMode_Gyrex),
             types::rollMode),
    variable(PMI_OUTPUT, "mode", 11, offset(offsetof(GyrexModeContext, mode)), sizeof(teRollMode_Gyrex),
             types::rollMode),
});
constexpr PmiScope kModeScope = scope("Gyrex::GyrexMode/ GyrexMode_Gyrex", kModeEntries);

constexpr auto kWarningEntries = scope_entries<8>({
    variable(PMI_LOCAL, "_L1", 0, offset(offsetof(GyrexWarningContext, _L1)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L2", 1, offset(offsetof(GyrexWarningContext, _L2)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L3", 2, offset(offsetof(GyrexWarningContext, _L3)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L4", 3, offset(offsetof(GyrexWarningContext, _L4)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L5", 4, offset(offsetof(GyrexWarningContext, _L5)), sizeof(rtk_bool),
             types::boolean),
    variable(PMI_LOCAL, "_L6", 5, offset(offsetof(GyrexWarningContext, _L6)), sizeof(rtk_bool),
             types::boolean),
    variable(PMI_OUTPUT, "leftWarning", 6, offset(offsetof(GyrexWarningContext, leftWarning)),
             sizeof(rtk_bool), types::boolean),
    variable(PMI_OUTPUT, "rightWarning", 7, offset(offsetof(GyrexWarningContext, rightWarning)),
             sizeof(rtk_bool), types::boolean),
});
constexpr PmiScope kWarningScope = scope("Gyrex::GyrexWarning/ GyrexWarning_Gyrex", kWarningEntries);

// Only this scope uses absolute addresses; each instance entry gives the start and size of a
// sub-context whose scope lists offsets from that start. The instances are listed calculate,
// warning, mode, unlike their layout in GyrexContext, and three instances, six locals, four
// outputs and two inputs make fifteen.
constexpr auto kRootEntries = scope_entries<15>({
    instance("Gyrex::GyrexCalculate 1", 0, address(&outputs_ctx.limiterInstance),
             sizeof(GyrexCalculateContext), &kCalculateScope),
    instance("Gyrex::GyrexWarning 1", 1, address(&outputs_ctx.warningInstance), sizeof(GyrexWarningContext),
             &kWarningScope),
    instance("Gyrex::GyrexMode 1", 2, address(&outputs_ctx.modeInstance), sizeof(GyrexModeContext),
             &kModeScope),
    variable(PMI_LOCAL, "_L1", 3, address(&outputs_ctx._L1), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L2", 4, address(&outputs_ctx._L2), sizeof(rtk_bool), types::boolean),
    variable(PMI_LOCAL, "_L3", 5, address(&outputs_ctx._L3), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L5", 6, address(&outputs_ctx._L5), sizeof(rtk_bool), types::boolean),
    variable(PMI_LOCAL, "_L4", 7, address(&outputs_ctx._L4), sizeof(rtk_bool), types::boolean),
    variable(PMI_LOCAL, "_L6", 8, address(&outputs_ctx._L6), sizeof(teRollMode_Gyrex), types::rollMode),
    variable(PMI_OUTPUT, "gyrex", 9, address(&outputs_ctx.gyrex), sizeof(rtk_real), types::real),
    variable(PMI_OUTPUT, "mode", 10, address(&outputs_ctx.mode), sizeof(teRollMode_Gyrex), types::rollMode),
    variable(PMI_OUTPUT, "rightWarning", 11, address(&outputs_ctx.rightWarning), sizeof(rtk_bool),
             types::boolean),
    variable(PMI_OUTPUT, "leftWarning", 12, address(&outputs_ctx.leftWarning), sizeof(rtk_bool),
             types::boolean),
    variable(PMI_INPUT, "joystickCmd", 13, address(&inputs_ctx.joystickCmd), sizeof(rtk_real), types::real),
    variable(PMI_INPUT, "onButtonIsPressed", 14, address(&inputs_ctx.onButtonIsPressed), sizeof(rtk_bool),
             types::boolean),
});
constexpr PmiScope kRootScope = scope("Gyrex::Gyrex/ Gyrex_Gyrex", kRootEntries);

// The top scope holds a single entry, the root operator, which leads to the root scope.
constexpr auto kTopEntries = scope_entries<1>({root_operator("Gyrex::Gyrex", &kRootScope)});

}  // namespace

namespace harrow::pmi {
// The outermost scope has an empty name, so each path below starts with a scope's own name.
constinit const PmiScope kModelTopScope = scope("", kTopEntries);

// Only the enumeration gets a name entry; the real and boolean types used by the entries have none
// here.
constinit const TypeName kModelTypeNames[] = {{types::rollMode, "teRollMode_Gyrex"}};
// Taken from the array with std::size, so adding a type name needs no second edit.
const std::size_t kModelTypeNameCount = std::size(kModelTypeNames);
}  // namespace harrow::pmi
