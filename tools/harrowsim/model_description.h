#ifndef HARROW_TOOLS_HARROWSIM_MODEL_DESCRIPTION_H
#define HARROW_TOOLS_HARROWSIM_MODEL_DESCRIPTION_H

// The modelDescription.xml of an FMI 2.0 Co-Simulation FMU, read and checked as an importer
// checks it before it loads the binary: the version, the element order, the attributes each
// element needs, the type definitions a variable names, the allowed combinations of
// causality, variability and initial with their start values, value references unique per
// base type (aliases aside), and the model structure's outputs and initial unknowns.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harrow::sim::fmi {

enum class BaseType { kReal, kInteger, kBoolean, kString, kEnumeration };
enum class Causality { kParameter, kCalculatedParameter, kInput, kOutput, kLocal, kIndependent };
enum class Variability { kConstant, kFixed, kTunable, kDiscrete, kContinuous };
enum class Initial { kNone, kExact, kApprox, kCalculated };

const char* base_type_name(BaseType type);
const char* causality_name(Causality causality);

struct EnumerationItem {
  std::string name;
  std::int32_t value;
};

struct ScalarVariable {
  std::string name;
  std::uint32_t value_reference;
  BaseType type;
  Causality causality;
  Variability variability;
  Initial initial;
  std::optional<std::string> start;    // as written
  std::string declared_type;           // empty: none
  std::vector<EnumerationItem> items;  // an Enumeration's, from its declared type
};

struct ModelDescription {
  std::string model_name;
  std::string guid;
  std::string model_identifier;
  bool can_handle_variable_communication_step_size = false;
  bool can_get_and_set_fmu_state = false;
  bool can_serialize_fmu_state = false;
  bool can_be_instantiated_only_once_per_process = false;
  double start_time = 0.0;
  std::optional<double> stop_time;
  std::optional<double> step_size;  // DefaultExperiment's
  std::vector<ScalarVariable> variables;
};

// Parses and checks `xml`; nothing and the first fault in `error` when it is not a valid
// description of a Co-Simulation FMU.
std::optional<ModelDescription> read_model_description(std::string_view xml, std::string& error);

}  // namespace harrow::sim::fmi

#endif
