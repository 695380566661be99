// The dynamic symbol table of each model library: exactly the documented exports.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace harrow::test {
namespace {

// Names the toolchain puts into any shared library; not ours.
bool toolchainSymbol(const std::string& name) {
    return name.rfind("__", 0) == 0 || name == "_init" || name == "_fini" || name == "_edata" ||
           name == "_end";
}

std::set<std::string> definedDynamicSymbols(const std::string& library) {
    const std::string command = std::string(NM_PROGRAM) + " -D --defined-only --format=posix " + library;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::set<std::string> names;
    if (!pipe) return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (!name.empty() && !toolchainSymbol(name)) names.insert(name);
    }
    return names;
}

const std::set<std::string> kInterfaceExports = {
    // functions
    "PmiInitValues", "PmiSetUpdateCallback", "PmiSetOutputMessageCallback", "PmiGetCheckSum",
    "PmiGetTvuTypesCheckSum", "PmiGetMapping", "PmiGetSizeofReal",
    "PmiGetDefaultRealFormat", "PmiGetDumpSize", "PmiInit", "PmiStep", "PmiReset", "PmiStop",
    "PmiGatherDumpData", "PmiRestoreDumpData", "PmiUpdateValues", "PmiConnectExternalInputs",
    "SimInit", "SimReset", "SimStep", "SimStop", "UpdateSimulatorValues", "PmiOutputMessage",
    "valid", "notvalid",
    // variables
    "inputs_ctx", "outputs_ctx", "pSimulator", "rt_version", "nPmiRtVersion",
    "UpdateSimulatorValuesCallback", "OutputMessageCallback", "pTop", "_VXRUN_CheckSum",
    "_VXRUN_TvuTypesCheckSum", "strDefaultRealFormat",
};

const std::set<std::string> kRateExports = {
    "Gyrex_init_Gyrex", "Gyrex_reset_Gyrex", "Gyrex_Gyrex",
    "GyrexCalculate_init_Gyrex", "GyrexCalculate_reset_Gyrex", "GyrexCalculate_Gyrex",
    "GyrexMode_init_Gyrex", "GyrexMode_reset_Gyrex", "GyrexMode_Gyrex",
    "GyrexWarning_init_Gyrex", "GyrexWarning_reset_Gyrex", "GyrexWarning_Gyrex",
};

std::set<std::string> fusionExports() {
    std::set<std::string> names = {
        "AIRSPEED_SENSORS_FUSION", "DISTANCE_SENSORS_FUSION",
        "probe_init_FUSION", "probe_reset_FUSION", "probe_FUSION",
    };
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
    return names;
}

std::set<std::string> unite(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

TEST(ModelExports, EachLibraryExportsItsDocumentedInterfaceOnly) {
    struct Library {
        const char* path;
        std::set<std::string> expected;
    };
    const Library libraries[] = {
        {GYREX_LIBRARY, unite(kInterfaceExports, kRateExports)},
        {FUSION_LIBRARY, unite(kInterfaceExports, fusionExports())},
    };
    for (const Library& library : libraries) {
        SCOPED_TRACE(library.path);
        const std::set<std::string> actual = definedDynamicSymbols(library.path);
        std::set<std::string> missing, extra;
        for (const std::string& name : library.expected) {
            if (actual.count(name) == 0) missing.insert(name);
        }
        for (const std::string& name : actual) {
            if (library.expected.count(name) == 0) extra.insert(name);
        }
        EXPECT_TRUE(missing.empty()) << "missing: " << testing::PrintToString(missing);
        EXPECT_TRUE(extra.empty()) << "not documented: " << testing::PrintToString(extra);
    }
}

}  // namespace
}  // namespace harrow::test
