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

enum class BaseType { real, integer, boolean, string, enumeration };
enum class Causality { parameter, calculatedParameter, input, output, local, independent };
enum class Variability { constant, fixed, tunable, discrete, continuous };
enum class Initial { none, exact, approx, calculated };

const char* baseTypeName(BaseType type);
const char* causalityName(Causality causality);

struct EnumerationItem {
  std::string name;
  std::int32_t value;
};

struct ScalarVariable {
  std::string name;
  std::uint32_t valueReference;
  BaseType type;
  Causality causality;
  Variability variability;
  Initial initial;
  std::optional<std::string> start;    // as written
  std::string declaredType;            // empty: none
  std::vector<EnumerationItem> items;  // an Enumeration's, from its declared type
};

struct ModelDescription {
  std::string modelName;
  std::string guid;
  std::string modelIdentifier;
  bool canHandleVariableCommunicationStepSize = false;
  bool canGetAndSetFMUstate = false;
  bool canSerializeFMUstate = false;
  bool canBeInstantiatedOnlyOncePerProcess = false;
  double startTime = 0.0;
  std::optional<double> stopTime;
  std::optional<double> stepSize;  // DefaultExperiment's
  std::vector<ScalarVariable> variables;
};

// Parses and checks `xml`; nothing and the first fault in `error` when it is not a valid
// description of a Co-Simulation FMU.
std::optional<ModelDescription> readModelDescription(std::string_view xml, std::string& error);

}  // namespace harrow::sim::fmi

#endif
