// The sensor-voting model's side of the simulator interface: its one instance in static
// storage, its description for the interface code, its checksums and its mapping tables.

#include "probe.h"
#include "probe_types.h"

#include <harrow/export.h>
#include <harrow/pmi/mapping_builder.h>
#include <harrow/pmi/model_binding.h>

#include <type_traits>

extern "C" {
// The root mapping entries take the addresses of these two static records, so they describe this
// one instance only.
HARROW_API ProbeInputs inputs_ctx;
HARROW_API ProbeContext outputs_ctx;
}

namespace {

// The ten input words one by one, as the generated code copies them.
void copy_inputs(ProbeInputs& to, const ProbeInputs& from) {
  // Copies input1, the record's only field; the bound 10 must follow array_int_10 if that length
  // changes.
  for (int i = 0; i < 10; ++i)
    to.input1[i] = from.input1[i];
}

// Passes the two static records, the input copy and the root operator's init, reset and cycle
// functions to the description, in that order.
constexpr harrow::pmi::ModelDescription<ProbeInputs, ProbeContext> kFusionModel{
    inputs_ctx, outputs_ctx, copy_inputs, probe_init_FUSION, probe_reset_FUSION, probe_FUSION,
};

// 40 bytes of input plus 1200 bytes of context, the sizes pinned by the header's checks.
static_assert(sizeof(ProbeInputs) + sizeof(ProbeContext) == 1240, "dump size of the sensor-voting model");

}  // namespace

namespace harrow::pmi {

// constinit requires this binding to be computed at compile time, so bind_model takes the
// description as a template argument.
constinit const ModelBinding kModelBinding = bind_model<kFusionModel>();

const char kModelCheckSum[] = "737f4ca99e69b6aff09ca5103f301dd0";
const char kModelTypesCheckSum[] = "f79c40cc4a28a84eb05b013596813063";

}  // namespace harrow::pmi

// ---- Mapping tables -------------------------------------------------------------------------

namespace {

using namespace harrow::pmi::mapping;
namespace types = harrow::models::probe_types;

// The record of an element type: the arrays hold reals or integers.
template <class E>
consteval const TypeUtils* element_type() {
  // Only rtk_real and rtk_int are accepted; any other element type fails to compile.
  static_assert(std::is_same_v<E, rtk_real> || std::is_same_v<E, rtk_int>);
  return std::is_same_v<E, rtk_real> ? types::real : types::integer;
}

// Each of the three lengths has one iterator named "array" for array elements and one named "fold"
// for the N steps of a reduction.
constexpr PmiIterator kArray10 = iterator("array", 10);
constexpr PmiIterator kArray6 = iterator("array", 6);
constexpr PmiIterator kArray4 = iterator("array", 4);
constexpr PmiIterator kFold10 = iterator("fold", 10);
constexpr PmiIterator kFold6 = iterator("fold", 6);
constexpr PmiIterator kFold4 = iterator("fold", 4);

// Each element scope has a single entry: one element's size and type record, paired with the
// iterator of the same length.
constexpr auto kArrayInt10Entries =
    scope_entries<1>({array_element(&kArray10, sizeof(rtk_int), types::integer)});
constexpr auto kArrayInt6Entries =
    scope_entries<1>({array_element(&kArray6, sizeof(rtk_int), types::integer)});
constexpr auto kArrayReal4Entries =
    scope_entries<1>({array_element(&kArray4, sizeof(rtk_real), types::real)});
constexpr PmiScope kArrayInt10Scope = scope("array_int_10", kArrayInt10Entries);
constexpr PmiScope kArrayInt6Scope = scope("array_int_6", kArrayInt6Entries);
constexpr PmiScope kArrayReal4Scope = scope("array_real_4", kArrayReal4Entries);

// An array type as the reduction and selector rows use it: its record, its element scope and
// the fold iterator of a reduction over it.
struct ArrayType {
  const TypeUtils* record;
  const PmiScope* scope;
  const PmiIterator* fold;
};
// All three members of a triple use the same length: 10, 6 or 4.
constexpr ArrayType kArrayInt10{types::arrayInt10, &kArrayInt10Scope, &kFold10};
constexpr ArrayType kArrayInt6{types::arrayInt6, &kArrayInt6Scope, &kFold6};
constexpr ArrayType kArrayReal4{types::arrayReal4, &kArrayReal4Scope, &kFold4};

template <class E>
consteval std::array<PmiEntry, 7> min2_entries() {
  using C = FusionMin2Context<E>;
  const TypeUtils* const e = element_type<E>();
  // Indices 0..6 follow the listed order, with the output acc_out last even though it is first in
  // the record. Positions are offsets within the step context, not addresses.
  return scope_entries<7>({
      variable(PMI_LOCAL, "_L1", 0, offset(offsetof(C, _L1)), sizeof(E), e),
      variable(PMI_LOCAL, "_L2", 1, offset(offsetof(C, _L2)), sizeof(E), e),
      variable(PMI_LOCAL, "_L3", 2, offset(offsetof(C, _L3)), sizeof(rtk_bool), types::boolean),
      variable(PMI_LOCAL, "_L4", 3, offset(offsetof(C, _L4)), sizeof(E), e),
      variable(PMI_LOCAL, "_L5", 4, offset(offsetof(C, _L5)), sizeof(E), e),
      variable(PMI_LOCAL, "_L6", 5, offset(offsetof(C, _L6)), sizeof(E), e),
      variable(PMI_OUTPUT, "acc_out", 6, offset(offsetof(C, acc_out)), sizeof(E), e),
  });
}

template <class E, int N>
consteval std::array<PmiEntry, 5> min_entries(const ArrayType& array, const PmiScope* min2_scope) {
  using C = FusionMinContext<E, N>;
  const TypeUtils* const e = element_type<E>();
  // One entry stands for all N step contexts: it gives the size of a single step and carries the
  // fold iterator of length N.
  return scope_entries<5>({
      instance("FUSION::min_2 1", 0, offset(offsetof(C, fold)), sizeof(FusionMin2Context<E>), min2_scope,
               array.fold),
      variable(PMI_LOCAL, "_L7", 1, offset(offsetof(C, _L7)), sizeof(E), e),
      variable(PMI_LOCAL, "_L8", 2, offset(offsetof(C, _L8)), sizeof(E) * N, array.record, array.scope),
      variable(PMI_LOCAL, "_L9", 3, offset(offsetof(C, _L9)), sizeof(E), e),
      variable(PMI_OUTPUT, "m", 4, offset(offsetof(C, m)), sizeof(E), e),
  });
}

template <class E, int N>
consteval std::array<PmiEntry, 4> median_entries(const ArrayType& array, const PmiScope* min_scope) {
  using C = FusionMedianContext<E, N>;
  const TypeUtils* const e = element_type<E>();
  // The nested reduction is a single instance and carries no iterator; its size is the whole
  // reduction context, 332, 204 or 280 bytes.
  return scope_entries<4>({
      instance("FUSION::min 1", 0, offset(offsetof(C, min)), sizeof(FusionMinContext<E, N>), min_scope),
      variable(PMI_LOCAL, "_L6", 1, offset(offsetof(C, _L6)), sizeof(E), e),
      variable(PMI_LOCAL, "_L5", 2, offset(offsetof(C, _L5)), sizeof(E) * N, array.record, array.scope),
      variable(PMI_OUTPUT, "median", 3, offset(offsetof(C, median)), sizeof(E), e),
  });
}

// Each element type has one step scope, shared by every reduction of that type: both integer
// reductions point to kMin2IntScope.
constexpr auto kMin2IntEntries = min2_entries<rtk_int>();
constexpr auto kMin2RealEntries = min2_entries<rtk_real>();
constexpr PmiScope kMin2IntScope = scope("FUSION::min_2/ min_2_FUSION_int", kMin2IntEntries);
constexpr PmiScope kMin2RealScope = scope("FUSION::min_2/ min_2_FUSION_real", kMin2RealEntries);

// E and N must match the ArrayType passed in, or the offsets and sizes describe a different
// record.
constexpr auto kMinInt10Entries = min_entries<rtk_int, 10>(kArrayInt10, &kMin2IntScope);
constexpr auto kMinInt6Entries = min_entries<rtk_int, 6>(kArrayInt6, &kMin2IntScope);
constexpr auto kMinReal4Entries = min_entries<rtk_real, 4>(kArrayReal4, &kMin2RealScope);
constexpr PmiScope kMinInt10Scope = scope("FUSION::min/ min_FUSION_int_10", kMinInt10Entries);
constexpr PmiScope kMinInt6Scope = scope("FUSION::min/ min_FUSION_int_6", kMinInt6Entries);
constexpr PmiScope kMinReal4Scope = scope("FUSION::min/ min_FUSION_real_4", kMinReal4Entries);

// Each selector scope points to the reduction scope of the same element type and length.
constexpr auto kMedianInt10Entries = median_entries<rtk_int, 10>(kArrayInt10, &kMinInt10Scope);
constexpr auto kMedianInt6Entries = median_entries<rtk_int, 6>(kArrayInt6, &kMinInt6Scope);
constexpr auto kMedianReal4Entries = median_entries<rtk_real, 4>(kArrayReal4, &kMinReal4Scope);
constexpr PmiScope kMedianInt10Scope = scope("FUSION::median/ median_FUSION_int_10", kMedianInt10Entries);
constexpr PmiScope kMedianInt6Scope = scope("FUSION::median/ median_FUSION_int_6", kMedianInt6Entries);
constexpr PmiScope kMedianReal4Scope = scope("FUSION::median/ median_FUSION_real_4", kMedianReal4Entries);

// Locals _L1 to _L5 take indices 0 to 4, and the output m comes last at index 5.
constexpr auto kMeanIntEntries = scope_entries<6>({
    variable(PMI_LOCAL, "_L1", 0, offset(offsetof(MeanIntContext, _L1)), sizeof(rtk_int), types::integer),
    variable(PMI_LOCAL, "_L2", 1, offset(offsetof(MeanIntContext, _L2)), sizeof(rtk_int), types::integer),
    variable(PMI_LOCAL, "_L3", 2, offset(offsetof(MeanIntContext, _L3)), sizeof(rtk_int), types::integer),
    variable(PMI_LOCAL, "_L4", 3, offset(offsetof(MeanIntContext, _L4)), sizeof(rtk_int), types::integer),
    variable(PMI_LOCAL, "_L5", 4, offset(offsetof(MeanIntContext, _L5)), sizeof(rtk_int), types::integer),
    variable(PMI_OUTPUT, "m", 5, offset(offsetof(MeanIntContext, m)), sizeof(rtk_int), types::integer),
});
constexpr PmiScope kMeanIntScope = scope("FUSION::meanInt/ meanInt_FUSION", kMeanIntEntries);

// Mirrors the integer table, with _L6 at index 4 where the integer table has _L5.
constexpr auto kMeanRealEntries = scope_entries<6>({
    variable(PMI_LOCAL, "_L1", 0, offset(offsetof(MeanRealContext, _L1)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L2", 1, offset(offsetof(MeanRealContext, _L2)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L3", 2, offset(offsetof(MeanRealContext, _L3)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L4", 3, offset(offsetof(MeanRealContext, _L4)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L6", 4, offset(offsetof(MeanRealContext, _L6)), sizeof(rtk_real), types::real),
    variable(PMI_OUTPUT, "m", 5, offset(offsetof(MeanRealContext, m)), sizeof(rtk_real), types::real),
});
constexpr PmiScope kMeanRealScope = scope("FUSION::meanReal/ meanReal_FUSION", kMeanRealEntries);

// Root entries use absolute addresses in outputs_ctx and inputs_ctx rather than offsets. Instances
// come first (indices 0–4), then locals (5–16), outputs (17–21) and the input (22). The count 23
// must equal the number of entries.
constexpr auto kRootEntries = scope_entries<23>({
    instance("FUSION::median 3", 0, address(&outputs_ctx.median3), sizeof(MedianContext_real_4),
             &kMedianReal4Scope),
    instance("FUSION::median 4", 1, address(&outputs_ctx.median4), sizeof(MedianContext_int_6),
             &kMedianInt6Scope),
    instance("FUSION::median 5", 2, address(&outputs_ctx.median5), sizeof(MedianContext_int_10),
             &kMedianInt10Scope),
    instance("FUSION::meanReal@FUSION::mean 3", 3, address(&outputs_ctx.meanReal), sizeof(MeanRealContext),
             &kMeanRealScope),
    instance("FUSION::meanInt@FUSION::mean 4", 4, address(&outputs_ctx.meanInt), sizeof(MeanIntContext),
             &kMeanIntScope),
    variable(PMI_LOCAL, "_L2", 5, address(&outputs_ctx._L2), sizeof(array_real_4), types::arrayReal4,
             &kArrayReal4Scope),
    variable(PMI_LOCAL, "_L4", 6, address(&outputs_ctx._L4), sizeof(array_int_6), types::arrayInt6,
             &kArrayInt6Scope),
    variable(PMI_LOCAL, "_L7", 7, address(&outputs_ctx._L7), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L8", 8, address(&outputs_ctx._L8), sizeof(rtk_int), types::integer),
    variable(PMI_LOCAL, "_L9", 9, address(&outputs_ctx._L9), sizeof(rtk_int), types::integer),
    variable(PMI_LOCAL, "_L10", 10, address(&outputs_ctx._L10), sizeof(array_int_10), types::arrayInt10,
             &kArrayInt10Scope),
    variable(PMI_LOCAL, "_L16", 11, address(&outputs_ctx._L16), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L13", 12, address(&outputs_ctx._L13), sizeof(rtk_int), types::integer),
    variable(PMI_LOCAL, "_L12", 13, address(&outputs_ctx._L12), sizeof(rtk_int), types::integer),
    variable(PMI_LOCAL, "_L11", 14, address(&outputs_ctx._L11), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L17", 15, address(&outputs_ctx._L17), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L18", 16, address(&outputs_ctx._L18), sizeof(rtk_int), types::integer),
    variable(PMI_OUTPUT, "output1", 17, address(&outputs_ctx.output1), sizeof(rtk_real), types::real),
    variable(PMI_OUTPUT, "output2", 18, address(&outputs_ctx.output2), sizeof(rtk_int), types::integer),
    variable(PMI_OUTPUT, "output3", 19, address(&outputs_ctx.output3), sizeof(rtk_int), types::integer),
    variable(PMI_OUTPUT, "output5", 20, address(&outputs_ctx.output5), sizeof(rtk_int), types::integer),
    variable(PMI_OUTPUT, "output4", 21, address(&outputs_ctx.output4), sizeof(rtk_real), types::real),
    variable(PMI_INPUT, "input1", 22, address(&inputs_ctx.input1), sizeof(array_int_10), types::arrayInt10,
             &kArrayInt10Scope),
});
constexpr PmiScope kRootScope = scope("FUSION::probe/ probe_FUSION", kRootEntries);

// The top scope holds only the root operator, which leads to kRootScope and, through its
// instances, to every nested scope.
constexpr auto kTopEntries = scope_entries<1>({root_operator("FUSION::probe", &kRootScope)});

}  // namespace

namespace harrow::pmi {
// An empty name; constinit keeps it constant-initialised, ready before any dynamic initialisation
// runs.
constinit const PmiScope kModelTopScope = scope("", kTopEntries);

// Pairs each array type record with its name; the real, integer and boolean records have no entry
// here.
constinit const TypeName kModelTypeNames[] = {
    {types::arrayInt10, "array_int_10"},
    {types::arrayInt6, "array_int_6"},
    {types::arrayReal4, "array_real_4"},
};
// The count is derived from the array itself, so adding a name needs no second edit.
const std::size_t kModelTypeNameCount = std::size(kModelTypeNames);
}  // namespace harrow::pmi
