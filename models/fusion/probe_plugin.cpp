// The sensor-voting model's side of the simulator interface: its one instance in static
// storage, its description for the interface code, its checksums and its mapping tables.

#include "probe.h"
#include "probe_types.h"

#include <harrow/export.h>
#include <harrow/pmi/mapping_builder.h>
#include <harrow/pmi/model_binding.h>

#include <type_traits>

extern "C" {
HARROW_API ProbeInputs inputs_ctx;
HARROW_API ProbeContext outputs_ctx;
}

namespace {

// The ten input words one by one, as the generated code copies them.
void copyInputs(ProbeInputs& to, const ProbeInputs& from) {
  for (int i = 0; i < 10; ++i)
    to.input1[i] = from.input1[i];
}

constexpr harrow::pmi::ModelDescription<ProbeInputs, ProbeContext> fusionModel{
    inputs_ctx, outputs_ctx, copyInputs, probe_init_FUSION, probe_reset_FUSION, probe_FUSION,
};

static_assert(sizeof(ProbeInputs) + sizeof(ProbeContext) == 1240, "dump size of the sensor-voting model");

}  // namespace

namespace harrow::pmi {

constinit const ModelBinding modelBinding = bindModel<fusionModel>();

const char modelCheckSum[] = "737f4ca99e69b6aff09ca5103f301dd0";
const char modelTypesCheckSum[] = "f79c40cc4a28a84eb05b013596813063";

}  // namespace harrow::pmi

// ---- Mapping tables -------------------------------------------------------------------------

namespace {

using namespace harrow::pmi::mapping;
namespace types = harrow::models::probe_types;

// The record of an element type: the arrays hold reals or integers.
template <class E>
consteval const TypeUtils* elementType() {
  static_assert(std::is_same_v<E, rtk_real> || std::is_same_v<E, rtk_int>);
  return std::is_same_v<E, rtk_real> ? types::real : types::integer;
}

constexpr PmiIterator array10 = iterator("array", 10);
constexpr PmiIterator array6 = iterator("array", 6);
constexpr PmiIterator array4 = iterator("array", 4);
constexpr PmiIterator fold10 = iterator("fold", 10);
constexpr PmiIterator fold6 = iterator("fold", 6);
constexpr PmiIterator fold4 = iterator("fold", 4);

constexpr auto arrayInt10Entries = scopeEntries<1>({arrayElement(&array10, sizeof(rtk_int), types::integer)});
constexpr auto arrayInt6Entries = scopeEntries<1>({arrayElement(&array6, sizeof(rtk_int), types::integer)});
constexpr auto arrayReal4Entries = scopeEntries<1>({arrayElement(&array4, sizeof(rtk_real), types::real)});
constexpr PmiScope arrayInt10Scope = scope("array_int_10", arrayInt10Entries);
constexpr PmiScope arrayInt6Scope = scope("array_int_6", arrayInt6Entries);
constexpr PmiScope arrayReal4Scope = scope("array_real_4", arrayReal4Entries);

// An array type as the reduction and selector rows use it: its record, its element scope and
// the fold iterator of a reduction over it.
struct ArrayType {
  const TypeUtils* record;
  const PmiScope* scope;
  const PmiIterator* fold;
};
constexpr ArrayType arrayInt10{types::arrayInt10, &arrayInt10Scope, &fold10};
constexpr ArrayType arrayInt6{types::arrayInt6, &arrayInt6Scope, &fold6};
constexpr ArrayType arrayReal4{types::arrayReal4, &arrayReal4Scope, &fold4};

template <class E>
consteval std::array<PmiEntry, 7> min2Entries() {
  using C = FusionMin2Context<E>;
  const TypeUtils* const e = elementType<E>();
  return scopeEntries<7>({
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
consteval std::array<PmiEntry, 5> minEntries(const ArrayType& array, const PmiScope* min2Scope) {
  using C = FusionMinContext<E, N>;
  const TypeUtils* const e = elementType<E>();
  return scopeEntries<5>({
      instance("FUSION::min_2 1", 0, offset(offsetof(C, fold)), sizeof(FusionMin2Context<E>), min2Scope,
               array.fold),
      variable(PMI_LOCAL, "_L7", 1, offset(offsetof(C, _L7)), sizeof(E), e),
      variable(PMI_LOCAL, "_L8", 2, offset(offsetof(C, _L8)), sizeof(E) * N, array.record, array.scope),
      variable(PMI_LOCAL, "_L9", 3, offset(offsetof(C, _L9)), sizeof(E), e),
      variable(PMI_OUTPUT, "m", 4, offset(offsetof(C, m)), sizeof(E), e),
  });
}

template <class E, int N>
consteval std::array<PmiEntry, 4> medianEntries(const ArrayType& array, const PmiScope* minScope) {
  using C = FusionMedianContext<E, N>;
  const TypeUtils* const e = elementType<E>();
  return scopeEntries<4>({
      instance("FUSION::min 1", 0, offset(offsetof(C, min)), sizeof(FusionMinContext<E, N>), minScope),
      variable(PMI_LOCAL, "_L6", 1, offset(offsetof(C, _L6)), sizeof(E), e),
      variable(PMI_LOCAL, "_L5", 2, offset(offsetof(C, _L5)), sizeof(E) * N, array.record, array.scope),
      variable(PMI_OUTPUT, "median", 3, offset(offsetof(C, median)), sizeof(E), e),
  });
}

constexpr auto min2IntEntries = min2Entries<rtk_int>();
constexpr auto min2RealEntries = min2Entries<rtk_real>();
constexpr PmiScope min2IntScope = scope("FUSION::min_2/ min_2_FUSION_int", min2IntEntries);
constexpr PmiScope min2RealScope = scope("FUSION::min_2/ min_2_FUSION_real", min2RealEntries);

constexpr auto minInt10Entries = minEntries<rtk_int, 10>(arrayInt10, &min2IntScope);
constexpr auto minInt6Entries = minEntries<rtk_int, 6>(arrayInt6, &min2IntScope);
constexpr auto minReal4Entries = minEntries<rtk_real, 4>(arrayReal4, &min2RealScope);
constexpr PmiScope minInt10Scope = scope("FUSION::min/ min_FUSION_int_10", minInt10Entries);
constexpr PmiScope minInt6Scope = scope("FUSION::min/ min_FUSION_int_6", minInt6Entries);
constexpr PmiScope minReal4Scope = scope("FUSION::min/ min_FUSION_real_4", minReal4Entries);

constexpr auto medianInt10Entries = medianEntries<rtk_int, 10>(arrayInt10, &minInt10Scope);
constexpr auto medianInt6Entries = medianEntries<rtk_int, 6>(arrayInt6, &minInt6Scope);
constexpr auto medianReal4Entries = medianEntries<rtk_real, 4>(arrayReal4, &minReal4Scope);
constexpr PmiScope medianInt10Scope = scope("FUSION::median/ median_FUSION_int_10", medianInt10Entries);
constexpr PmiScope medianInt6Scope = scope("FUSION::median/ median_FUSION_int_6", medianInt6Entries);
constexpr PmiScope medianReal4Scope = scope("FUSION::median/ median_FUSION_real_4", medianReal4Entries);

constexpr auto meanIntEntries = scopeEntries<6>({
    variable(PMI_LOCAL, "_L1", 0, offset(offsetof(MeanIntContext, _L1)), sizeof(rtk_int), types::integer),
    variable(PMI_LOCAL, "_L2", 1, offset(offsetof(MeanIntContext, _L2)), sizeof(rtk_int), types::integer),
    variable(PMI_LOCAL, "_L3", 2, offset(offsetof(MeanIntContext, _L3)), sizeof(rtk_int), types::integer),
    variable(PMI_LOCAL, "_L4", 3, offset(offsetof(MeanIntContext, _L4)), sizeof(rtk_int), types::integer),
    variable(PMI_LOCAL, "_L5", 4, offset(offsetof(MeanIntContext, _L5)), sizeof(rtk_int), types::integer),
    variable(PMI_OUTPUT, "m", 5, offset(offsetof(MeanIntContext, m)), sizeof(rtk_int), types::integer),
});
constexpr PmiScope meanIntScope = scope("FUSION::meanInt/ meanInt_FUSION", meanIntEntries);

constexpr auto meanRealEntries = scopeEntries<6>({
    variable(PMI_LOCAL, "_L1", 0, offset(offsetof(MeanRealContext, _L1)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L2", 1, offset(offsetof(MeanRealContext, _L2)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L3", 2, offset(offsetof(MeanRealContext, _L3)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L4", 3, offset(offsetof(MeanRealContext, _L4)), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L6", 4, offset(offsetof(MeanRealContext, _L6)), sizeof(rtk_real), types::real),
    variable(PMI_OUTPUT, "m", 5, offset(offsetof(MeanRealContext, m)), sizeof(rtk_real), types::real),
});
constexpr PmiScope meanRealScope = scope("FUSION::meanReal/ meanReal_FUSION", meanRealEntries);

constexpr auto rootEntries = scopeEntries<23>({
    instance("FUSION::median 3", 0, address(&outputs_ctx.median3), sizeof(MedianContext_real_4),
             &medianReal4Scope),
    instance("FUSION::median 4", 1, address(&outputs_ctx.median4), sizeof(MedianContext_int_6),
             &medianInt6Scope),
    instance("FUSION::median 5", 2, address(&outputs_ctx.median5), sizeof(MedianContext_int_10),
             &medianInt10Scope),
    instance("FUSION::meanReal@FUSION::mean 3", 3, address(&outputs_ctx.meanReal), sizeof(MeanRealContext),
             &meanRealScope),
    instance("FUSION::meanInt@FUSION::mean 4", 4, address(&outputs_ctx.meanInt), sizeof(MeanIntContext),
             &meanIntScope),
    variable(PMI_LOCAL, "_L2", 5, address(&outputs_ctx._L2), sizeof(array_real_4), types::arrayReal4,
             &arrayReal4Scope),
    variable(PMI_LOCAL, "_L4", 6, address(&outputs_ctx._L4), sizeof(array_int_6), types::arrayInt6,
             &arrayInt6Scope),
    variable(PMI_LOCAL, "_L7", 7, address(&outputs_ctx._L7), sizeof(rtk_real), types::real),
    variable(PMI_LOCAL, "_L8", 8, address(&outputs_ctx._L8), sizeof(rtk_int), types::integer),
    variable(PMI_LOCAL, "_L9", 9, address(&outputs_ctx._L9), sizeof(rtk_int), types::integer),
    variable(PMI_LOCAL, "_L10", 10, address(&outputs_ctx._L10), sizeof(array_int_10), types::arrayInt10,
             &arrayInt10Scope),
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
             &arrayInt10Scope),
});
constexpr PmiScope rootScope = scope("FUSION::probe/ probe_FUSION", rootEntries);

constexpr auto topEntries = scopeEntries<1>({rootOperator("FUSION::probe", &rootScope)});

}  // namespace

namespace harrow::pmi {
constinit const PmiScope modelTopScope = scope("", topEntries);

constinit const TypeName modelTypeNames[] = {
    {types::arrayInt10, "array_int_10"},
    {types::arrayInt6, "array_int_6"},
    {types::arrayReal4, "array_real_4"},
};
const std::size_t modelTypeNameCount = std::size(modelTypeNames);
}  // namespace harrow::pmi
