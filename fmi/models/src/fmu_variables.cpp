/*
 * Turns the variables that the pmi walker collects from the top scope into the FMU's flat variable
 * table. Only rows whose type signature and size match a Real, Integer, Boolean or Enumeration are
 * kept. The period parameter comes first. Each enumeration type, keyed by its TypeUtils pointer,
 * is described once, and its items are read back through the type's own text conversion. The
 * reference-to-index table built last is what find uses to answer get and set calls.
 */
#include "fmu_variables.h"

#include <harrow/pmi/variables.h>

#include "value_types.h"

#include <algorithm>
#include <string_view>

namespace harrow::fmi {

namespace {

// Both the signature and the byte size must match. Any other row gets no type, and
// describe_variables leaves it out of the FMU.
std::optional<BaseType> base_type_of(const pmi::Variable& v, const std::string& signature) {
  if (signature == "R" && v.size == 8)
    return BaseType::kReal;
  if (signature == "I" && v.size == 4)
    return BaseType::kInteger;
  if (signature == "B" && v.size == 1)
    return BaseType::kBoolean;
  if (signature.starts_with("E|") && v.size == 4)
    return BaseType::kEnumeration;
  return std::nullopt;
}

// A variable of the root operator: the walker puts "/" after every instance it enters.
bool of_root_operator(const pmi::Variable& v) { return v.path.find('/') == std::string::npos; }

// A variable nested in an instance is always local, whatever its owner kind. No walked row becomes
// a parameter.
Causality causality_of(const pmi::Variable& v) {
  if (!of_root_operator(v))
    return Causality::kLocal;
  switch (v.owner_kind) {
    case PMI_INPUT:
      return Causality::kInput;
    case PMI_OUTPUT:
      return Causality::kOutput;
    default:
      return Causality::kLocal;
  }
}

// The first entry whose type pointer matches and that has a name wins. An unnamed type is numbered
// from its position instead, so the third enumeration found, with ordinal 2, becomes
// "enumeration3".
std::string name_of_type(const TypeUtils* type, const pmi::TypeName* names, std::size_t count,
                         std::size_t ordinal) {
  for (std::size_t i = 0; i < count; ++i) {
    if (names[i].type == type && names[i].name != nullptr)
      return names[i].name;
  }
  return "enumeration" + std::to_string(ordinal + 1);
}

// The items of an enumeration from its signature "E|full|short|full|short...": every name is
// read back into its value, and each value is named as the type prints it.
std::optional<std::vector<EnumerationItem>> items_of(const TypeUtils& type, const std::string& signature) {
  if (type.fromText == nullptr || type.toText == nullptr)
    return std::nullopt;
  std::vector<EnumerationItem> items;
  // Skips the leading "E|". A failed fromText (0) rejects the whole enumeration. When two names
  // read back to one value, as a full name and its short name do, only the first one makes an
  // item.
  std::string_view rest = std::string_view(signature).substr(2);
  while (!rest.empty()) {
    const std::size_t bar = rest.find('|');
    const std::string name(rest.substr(0, bar));
    rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
    std::int32_t value = 0;
    if (type.fromText(name.c_str(), &value, nullptr) == 0)
      return std::nullopt;
    const bool known = std::any_of(items.begin(), items.end(),
                                   [value](const EnumerationItem& item) { return item.value == value; });
    if (known)
      continue;
    std::string printed;
    type.toText(&value, pmi::append_text, &printed);
    items.push_back({printed, value});
  }
  if (items.empty())
    return std::nullopt;
  return items;
}

}  // namespace

// Integers and enumerations share one value space, so both are read and written through the
// integer calls.
ValueSpace space_of(BaseType type) {
  switch (type) {
    case BaseType::kReal:
      return ValueSpace::kReal;
    case BaseType::kBoolean:
      return ValueSpace::kBoolean;
    case BaseType::kInteger:
    case BaseType::kEnumeration:
      break;
  }
  return ValueSpace::kInteger;
}

bool EnumerationType::holds(std::int32_t value) const {
  return std::any_of(items.begin(), items.end(),
                     [value](const EnumerationItem& item) { return item.value == value; });
}

// A reference past the table, or one that maps to -1, finds nothing. So does a variable whose type
// belongs to another space, for example an enumeration asked for through the Real calls.
const FmuVariable* ModelVariables::find(ValueSpace space, fmi2ValueReference reference) const {
  if (reference >= by_reference_.size() || by_reference_[reference] < 0)
    return nullptr;
  const FmuVariable& v = variables[static_cast<std::size_t>(by_reference_[reference])];
  return space_of(v.type) == space ? &v : nullptr;
}

std::optional<ModelVariables> describe_variables(const PmiScope& top, const pmi::TypeName* type_names,
                                                 std::size_t type_name_count, std::string& error) {
  const auto walked = pmi::collect_variables(top, error);
  if (!walked)
    return std::nullopt;
  ModelVariables model;
  if (top.count > 0 && top.entries != nullptr && top.entries[0].name != nullptr)
    model.model_name = top.entries[0].name;
  // The period goes first, with no address. start_text therefore takes kDefaultPeriod as its start
  // value.
  model.variables.push_back(
      {kPeriodName, kPeriodReference, BaseType::kReal, Causality::kParameter, nullptr, 0});
  for (std::size_t row = 0; row < walked->size(); ++row) {
    const pmi::Variable& v = (*walked)[row];
    const std::string signature = pmi::type_signature(v.type);
    const auto type = base_type_of(v, signature);
    if (!type)
      continue;
    // A row's reference is its walked row plus 1. Skipped rows leave gaps. If row 2 has an
    // unsupported type, reference 3 maps to -1.
    FmuVariable variable{v.path, static_cast<fmi2ValueReference>(row + 1), *type, causality_of(v), v.address,
                         0};
    if (*type == BaseType::kEnumeration) {
      // Variables that share a TypeUtils pointer share one EnumerationType. Only the first of them
      // reads the items.
      const auto known = std::find_if(model.enumerations.begin(), model.enumerations.end(),
                                      [&v](const EnumerationType& e) { return e.type == v.type; });
      if (known == model.enumerations.end()) {
        auto items = items_of(*v.type, signature);
        if (!items) {
          error = "the enumeration of " + v.path + " cannot be read back from its names";
          return std::nullopt;
        }
        model.enumerations.push_back(
            {name_of_type(v.type, type_names, type_name_count, model.enumerations.size()), v.type,
             std::move(*items)});
        variable.enumeration = model.enumerations.size() - 1;
      } else {
        variable.enumeration = static_cast<std::size_t>(known - model.enumerations.begin());
      }
    }
    model.variables.push_back(std::move(variable));
  }
  // The table has one slot per walked row plus one, and it is filled from the final list. Only
  // kept variables, the period included, map to their index.
  model.by_reference_.assign(walked->size() + 1, -1);
  for (std::size_t i = 0; i < model.variables.size(); ++i)
    model.by_reference_[model.variables[i].reference] = static_cast<std::int32_t>(i);
  return model;
}

}  // namespace harrow::fmi
