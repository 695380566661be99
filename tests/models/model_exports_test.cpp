// The dynamic symbol table of each model library: exactly the exported interface.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "harrow/testing/symbols.h"

namespace harrow::test {
namespace {

// Names the toolchain puts into any shared library; not ours.
bool toolchain_symbol(const std::string& name) {
  // Filters out names starting with "__" and the four linker-defined section markers, so the
  // comparison covers only what the model code itself exports.
  return name.rfind("__", 0) == 0 || name == "_init" || name == "_fini" || name == "_edata" || name == "_end";
}

// Wraps the harness's symbol reader and drops the toolchain names, leaving the set that is
// compared with the documented exports.
std::set<std::string> defined_dynamic_symbols(const std::string& library) {
  std::set<std::string> names;
  for (const std::string& name : harrow::testing::defined_dynamic_symbols(library)) {
    if (!toolchain_symbol(name))
      names.insert(name);
  }
  return names;
}

// The simulator interface both libraries must define: the entry points and the global variables a
// simulator reads through dlsym.
const std::set<std::string> kInterfaceExports = {
    // functions
    "PmiInitValues",
    "PmiSetUpdateCallback",
    "PmiSetOutputMessageCallback",
    "PmiGetCheckSum",
    "PmiGetTvuTypesCheckSum",
    "PmiGetMapping",
    "PmiGetConverter",
    "PmiGetSizeofReal",
    "PmiGetDefaultRealFormat",
    "PmiGetDumpSize",
    "PmiInit",
    "PmiStep",
    "PmiReset",
    "PmiStop",
    "PmiGatherDumpData",
    "PmiRestoreDumpData",
    "PmiUpdateValues",
    "PmiConnectExternalInputs",
    "SimInit",
    "SimReset",
    "SimStep",
    "SimStop",
    "UpdateSimulatorValues",
    "PmiOutputMessage",
    "valid",
    "notvalid",
    // variables
    "inputs_ctx",
    "outputs_ctx",
    "pSimulator",
    "rt_version",
    "nPmiRtVersion",
    "UpdateSimulatorValuesCallback",
    "OutputMessageCallback",
    "pTop",
    "_VXRUN_CheckSum",
    "_VXRUN_TvuTypesCheckSum",
    "strDefaultRealFormat",
    "pConverter",
};

// The value layer carried by both libraries: string buffers, the two exported converters,
// the predefined types' utilities and their building blocks.
const std::set<std::string> kValueLayerExports = {
    "SimRealloc",
    "SimStringAlloc",
    "SimStringAllocEx",
    "SimStringReset",
    "SimStringAppend",
    "SimStringGet",
    "SimStringFree",
    "SimStringListAlloc",
    "SimStringListAllocEx",
    "SimStringListReset",
    "SimStringListAppend",
    "SimStringListGetData",
    "SimStringListGetCount",
    "SimStringListFree",
    "EnumToString",
    "StringToEnum",
    "updateCompareResult",
    "predef_compare_rtk_bool",
    "predef_compare_rtk_char",
    "predef_compare_enum",
    "predef_compare_rtk_int",
    "predef_compare_rtk_real",
    "predef_string_to_rtk_bool",
    "predef_string_to_rtk_char",
    "predef_string_to_rtk_char_helper",
    "predef_string_to_rtk_int",
    "predef_string_to_rtk_real",
    "predef_rtk_bool_to_string",
    "predef_rtk_char_to_string",
    "predef_rtk_char_to_string_helper",
    "predef_rtk_int_to_string",
    "predef_rtk_real_to_string",
    "VTable_to_double",
    "VTable_to_long",
    "is_VTable_double_conversion_allowed",
    "is_VTable_long_convertion_allowed",
    "string_to_VTable",
    "get_enum_signature",
    "get_structure_signature",
    "pSimBoolVTable",
    "pSimCharVTable",
    "pSimLongVTable",
    "pSimDoubleVTable",
};

// The ten family functions and the record of a value type.
std::set<std::string> type_utilities(const std::string& t) {
  // For t = "rtk_int" this gives names such as "rtk_int_to_string", "check_rtk_int_string" and
  // "compare_rtk_int", plus the record "_Type_rtk_int_Utils": eleven names per type.
  return {t + "_to_string",
          "check_" + t + "_string",
          "string_to_" + t,
          "is_" + t + "_double_conversion_allowed",
          t + "_to_double",
          "is_" + t + "_long_convertion_allowed",
          t + "_to_long",
          "compare_" + t,
          "get_" + t + "_signature",
          "set_" + t + "_default_value",
          "_Type_" + t + "_Utils"};
}

// Takes its first set by value and returns the merged copy, so the shared constant sets are never
// changed.
std::set<std::string> unite(std::set<std::string> a, const std::set<std::string>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

std::set<std::string> common_exports() {
  // Exports shared by both libraries: the interface, the value layer, and the full utility family
  // of each of the four predefined types.
  std::set<std::string> names = unite(kInterfaceExports, kValueLayerExports);
  for (const char* t : {"rtk_bool", "rtk_char", "rtk_int", "rtk_real"})
    names = unite(names, type_utilities(t));
  return names;
}

// The Gyrex library's own exports: its enumeration's value count and table, and the init, reset
// and step functions of each of its operators.
const std::set<std::string> kRateExports = {
    "teRollMode_Gyrex_nb_values",
    "pSimteRollMode_GyrexVTable",
    "Gyrex_init_Gyrex",
    "Gyrex_reset_Gyrex",
    "Gyrex_Gyrex",
    "GyrexCalculate_init_Gyrex",
    "GyrexCalculate_reset_Gyrex",
    "GyrexCalculate_Gyrex",
    "GyrexMode_init_Gyrex",
    "GyrexMode_reset_Gyrex",
    "GyrexMode_Gyrex",
    "GyrexWarning_init_Gyrex",
    "GyrexWarning_reset_Gyrex",
    "GyrexWarning_Gyrex",
};

std::set<std::string> fusion_exports() {
  std::set<std::string> names = {
      "AIRSPEED_SENSORS_FUSION", "DISTANCE_SENSORS_FUSION", "pSimarray_int_6VTable", "pSimarray_real_4VTable",
      "pSimarray_int_10VTable",  "probe_init_FUSION",       "probe_reset_FUSION",    "probe_FUSION",
  };
  // Each operator instance adds three names: for ("median", "FUSION_int_10") they are
  // median_FUSION_int_10, median_init_FUSION_int_10 and median_reset_FUSION_int_10.
  const auto withLifecycle = [&](const std::string& op, const std::string& suffix) {
    names.insert(op + "_" + suffix);
    names.insert(op + "_init_" + suffix);
    names.insert(op + "_reset_" + suffix);
  };
  for (const char* array : {"FUSION_int_10", "FUSION_int_6", "FUSION_real_4"}) {
    withLifecycle("median", array);
    withLifecycle("min", array);
  }
  withLifecycle("min_2", "FUSION_int");
  withLifecycle("min_2", "FUSION_real");
  withLifecycle("meanInt", "FUSION");
  withLifecycle("meanReal", "FUSION");
  // The three array types each bring the same eleven utility names as the predefined types.
  for (const char* t : {"array_int_10", "array_int_6", "array_real_4"})
    names = unite(names, type_utilities(t));
  return names;
}

TEST(ModelExports, EachLibraryExportsItsDocumentedInterfaceOnly) {
  struct Library {
    const char* path;
    std::set<std::string> expected;
  };
  // Gyrex's expected set also includes the utility family of its enumeration type; Fusion's adds
  // only the names built in fusion_exports.
  const Library libraries[] = {
      {GYREX_LIBRARY, unite(unite(common_exports(), kRateExports), type_utilities("teRollMode_Gyrex"))},
      {FUSION_LIBRARY, unite(common_exports(), fusion_exports())},
  };
  for (const Library& library : libraries) {
    SCOPED_TRACE(library.path);
    const std::set<std::string> actual = defined_dynamic_symbols(library.path);
    std::set<std::string> missing, extra;
    // Both directions are checked, so an export that is missing and one that is undocumented fail
    // separately.
    for (const std::string& name : library.expected) {
      if (actual.count(name) == 0)
        missing.insert(name);
    }
    for (const std::string& name : actual) {
      if (library.expected.count(name) == 0)
        extra.insert(name);
    }
    // std::set prints sorted, so the failure message lists names in a stable order.
    EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
    EXPECT_TRUE(extra.empty()) << "not documented: " << ::testing::PrintToString(extra);
  }
}

}  // namespace
}  // namespace harrow::test
