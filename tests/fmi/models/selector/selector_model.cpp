// A model of the tests' own with an enumeration input, whose items leave a gap (0, 1 and 5):
// neither model of the product has one, and the FMU glue must refuse a value between the
// items. Written like a generated model: records, type utilities, cycle and mapping tables.

#include <harrow/export.h>
#include <harrow/pmi/mapping_builder.h>
#include <harrow/pmi/model_binding.h>

#include "type_family.h"

#include <cstdint>
#include <iterator>

// NOLINTNEXTLINE(readability-identifier-naming): named as a generated model names its types
typedef int32_t teLevel_Selector;
HARROW_DECLARE_ENUM_TYPE(teLevel_Selector)
HARROW_DEFINE_ENUM_TYPE(teLevel_Selector, {"Selector::low", 0}, {"low", 0}, {"Selector::mid", 1}, {"mid", 1},
                        {"Selector::high", 5}, {"high", 5})

struct SelectorInputs {
  teLevel_Selector level;
};

struct SelectorContext {
  teLevel_Selector chosen;
  rtk_bool high;
};

extern "C" {
HARROW_API SelectorInputs inputs_ctx;
HARROW_API SelectorContext outputs_ctx;
}

namespace {

void copy_inputs(SelectorInputs& to, const SelectorInputs& from) { to.level = from.level; }
void init(SelectorContext* c) {
  c->chosen = 1;
  c->high = 0;
}
void reset(SelectorContext*) {}
void cycle(const SelectorInputs* in, SelectorContext* c) {
  c->chosen = in->level;
  c->high = in->level == 5 ? 1 : 0;
}

constexpr harrow::pmi::ModelDescription<SelectorInputs, SelectorContext> kSelectorModel{
    inputs_ctx, outputs_ctx, copy_inputs, init, reset, cycle,
};

using namespace harrow::pmi::mapping;

constexpr const TypeUtils* kLevel = &_Type_teLevel_Selector_Utils;

constexpr auto kRootEntries = scope_entries<3>({
    variable(PMI_OUTPUT, "chosen", 0, address(&outputs_ctx.chosen), sizeof(teLevel_Selector), kLevel),
    variable(PMI_OUTPUT, "high", 1, address(&outputs_ctx.high), sizeof(rtk_bool), &_Type_rtk_bool_Utils),
    variable(PMI_INPUT, "level", 2, address(&inputs_ctx.level), sizeof(teLevel_Selector), kLevel),
});
constexpr PmiScope kRootScope = scope("Selector::Selector/ Selector_Selector", kRootEntries);
constexpr auto kTopEntries = scope_entries<1>({root_operator("Selector::Selector", &kRootScope)});

}  // namespace

namespace harrow::pmi {

constinit const ModelBinding kModelBinding = bind_model<kSelectorModel>();
const char kModelCheckSum[] = "00000000000000000000000000selector";
const char kModelTypesCheckSum[] = "00000000000000000000000000selector";
constinit const PmiScope kModelTopScope = scope("", kTopEntries);
constinit const TypeName kModelTypeNames[] = {{kLevel, "teLevel_Selector"}};
const std::size_t kModelTypeNameCount = std::size(kModelTypeNames);

}  // namespace harrow::pmi
