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
  const auto description = readModelDescription(xml, error);
  require(description.has_value() == error.empty());
  if (!description)
    return 0;
  const ModelDescription& d = *description;
  require(!d.modelIdentifier.empty() && d.modelIdentifier.find_first_of("/.\\") == std::string::npos);
  require(!d.stepSize || *d.stepSize > 0.0);
  std::set<std::string> names;
  std::map<std::pair<int, std::uint32_t>, const ScalarVariable*> references;
  for (const ScalarVariable& v : d.variables) {
    require(!v.name.empty() && names.insert(v.name).second);
    require(v.type != BaseType::enumeration || !v.items.empty());
    require(v.type == BaseType::real || v.variability != Variability::continuous);
    require(v.causality != Causality::input || v.start.has_value());
    const int space =
        v.type == BaseType::enumeration ? static_cast<int>(BaseType::integer) : static_cast<int>(v.type);
    const auto [it, fresh] = references.emplace(std::pair(space, v.valueReference), &v);
    require(fresh || !(it->second->start && v.start));
  }
  return 0;
}
