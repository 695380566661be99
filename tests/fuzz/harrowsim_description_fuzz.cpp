// harrowSim's reader of an FMU's modelDescription.xml on arbitrary bytes: reading never
// faults, a refusal always says why, and a description it accepts keeps the promises the
// host relies on (names unique, value references unique per base type unless they are valid
// aliases, enumerations with items, a modelIdentifier that is a safe file name, a positive
// default step).

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "model_description.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harrow::sim::fmi;
  using harrow::fuzzing::require;
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto description = read_model_description(xml, error);
  require(description.has_value() == error.empty());
  if (!description)
    return 0;
  const ModelDescription& d = *description;
  require(!d.model_identifier.empty() && d.model_identifier.find_first_of("/.\\") == std::string::npos);
  require(!d.step_size || *d.step_size > 0.0);
  std::set<std::string> names;
  std::map<std::pair<int, std::uint32_t>, const ScalarVariable*> references;
  for (const ScalarVariable& v : d.variables) {
    require(!v.name.empty() && names.insert(v.name).second);
    require(v.type != BaseType::kEnumeration || !v.items.empty());
    require(v.type == BaseType::kReal || v.variability != Variability::kContinuous);
    require(v.causality != Causality::kInput || v.start.has_value());
    const int space =
        v.type == BaseType::kEnumeration ? static_cast<int>(BaseType::kInteger) : static_cast<int>(v.type);
    const auto [it, fresh] = references.emplace(std::pair(space, v.value_reference), &v);
    require(fresh || !(it->second->start && v.start));
  }
  return 0;
}
