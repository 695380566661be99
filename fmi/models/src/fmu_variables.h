#ifndef HARROW_FMI_FMU_VARIABLES_H
#define HARROW_FMI_FMU_VARIABLES_H

// The scalar variables an FMU of a model shows, made from the model's mapping tables.
//
// Names are the paths the interface layer gives (the ones a simulator host lists), arrays by
// their elements from 0. The root operator's inputs are inputs, its outputs outputs; every other
// variable (locals, outputs of inner operators) is a local. Whole arrays and types without an
// FMI counterpart (characters) are left out.
//
// Value references: the period parameter is 0; a model variable's is its 1-based row in the
// walk of the mapping tables (the order a simulator host lists them in, arrays included). The
// tables fix that order, so the numbers stay the same from build to build, and being unique over
// all variables they are unique per base type.

#include <harrow/fmi/fmi2.h>
#include <harrow/fmi/fmu_instance.h>
#include <harrow/pmi/abi.h>
#include <harrow/pmi/model_binding.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harrow::fmi {

enum class BaseType { kReal, kInteger, kBoolean, kEnumeration };

// The value-reference space of a base type: Integer and Enumeration share one.
ValueSpace space_of(BaseType type);

struct EnumerationItem {
  std::string name;  // as the model prints the value: "Gyrex::failsoft"
  std::int32_t value;
};

struct EnumerationType {
  std::string name;
  const TypeUtils* type;
  std::vector<EnumerationItem> items;  // in the order of the type's signature

  bool holds(std::int32_t value) const;
};

struct FmuVariable {
  std::string name;
  fmi2ValueReference reference;
  BaseType type;
  Causality causality;
  unsigned char* address;   // in the model's static storage; null for the period
  std::size_t enumeration;  // index into ModelVariables::enumerations, for BaseType::kEnumeration
};

inline constexpr fmi2ValueReference kPeriodReference = 0;
inline constexpr double kDefaultPeriod = 0.033;  // seconds: the panel's frame period
inline constexpr const char* kPeriodName = "period";

struct ModelVariables {
  std::string model_name;              // the root operator: "Gyrex::Gyrex"
  std::vector<FmuVariable> variables;  // the period first, then the model's in table order
  std::vector<EnumerationType> enumerations;

  // The variable of `reference` in `space`, or null.
  const FmuVariable* find(ValueSpace space, fmi2ValueReference reference) const;

 private:
  friend std::optional<ModelVariables> describe_variables(const PmiScope&, const pmi::TypeName*, std::size_t,
                                                          std::string&);
  std::vector<std::int32_t> by_reference_;  // reference -> index into variables, -1 for none
};

// The FMU variables of the model whose top scope is `top`; `type_names` name its generated
// types. Nothing, and the reason in `error`, when the tables are malformed.
std::optional<ModelVariables> describe_variables(const PmiScope& top, const pmi::TypeName* type_names,
                                                 std::size_t type_name_count, std::string& error);

}  // namespace harrow::fmi

#endif
