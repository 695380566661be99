#ifndef HARROW_TESTS_FMI_FMU_CASES_H
#define HARROW_TESTS_FMI_FMU_CASES_H

// The FMUs the build makes, with the model plug-in each is made from.

#include <ostream>
#include <string>

namespace harrow::test {

struct BuiltFmu {
  const char* model_identifier;
  const char* archive;   // the .fmu in the build's fmus/ folder
  const char* plugin;    // the model plug-in of the same model
  const char* describe;  // the program that writes its description
};

inline constexpr BuiltFmu kBuiltFmus[] = {
    {"Gyrex__Gyrex", GYREX_FMU, GYREX_PLUGIN, GYREX_DESCRIBE},
    {"FUSION__probe", FUSION_FMU, FUSION_PLUGIN, FUSION_DESCRIBE},
};

// The tests' own model with an enumeration input (selector/selector_model.cpp); no plug-in.
inline constexpr BuiltFmu kSelectorFmu = {"TEST__selector", SELECTOR_FMU, nullptr, nullptr};

inline std::string fmu_name(const BuiltFmu& fmu) { return fmu.model_identifier; }

// GoogleTest prints a case by its model rather than by its bytes.
inline void PrintTo(const BuiltFmu& fmu, std::ostream* out) { *out << fmu.model_identifier; }

}  // namespace harrow::test

#endif
