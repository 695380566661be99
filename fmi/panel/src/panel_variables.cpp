/*
 * Builds the FMI 2.0 modelDescription.xml from the kPanelVariables table and derives its guid from
 * that text. describe() writes the fixed header with a placeholder guid, one ScalarVariable per
 * table entry, and a ModelStructure that lists the outputs by their 1-based position in the table.
 * panel_description() builds this once and hands out the cached result. find_variable and
 * base_type_name answer look-ups against the same table.
 */
#include "panel_variables.h"

#include <harrow/fmi/guid.h>

#include <cstring>

namespace harrow::panel_fmu {
namespace {

constexpr const char* kGuidPlaceholder = "@GUID@";

std::string variable_xml(const PanelVariable& v) {
  std::string xml = std::string("    <ScalarVariable name=\"") + v.name + "\" valueReference=\"" +
                    std::to_string(v.reference) + "\" causality=\"" + v.causality + "\" variability=\"" +
                    v.variability + "\"";
  // Entries without a start value are marked as calculated, and their start attribute is left out
  // further down.
  if (v.start == nullptr) {
    xml += " initial=\"calculated\"";
  }
  xml += std::string(" description=\"") + v.description + "\">\n      <" + base_type_name(v.type);
  if (v.start != nullptr) {
    xml += std::string(" start=\"") + v.start + "\"";
  }
  if (v.unit != nullptr) {
    xml += std::string(" unit=\"") + v.unit + "\"";
  }
  return xml + "/>\n    </ScalarVariable>\n";
}

// Outputs are read from the last frame drawn, which no input of the same step reaches.
std::string model_structure_xml() {
  std::string outputs;
  // Counts every variable, not only outputs, because Unknown indices are positions in
  // ModelVariables: knobValue is the 5th entry and toggleState the 6th.
  std::size_t index = 1;
  for (const PanelVariable& v : kPanelVariables) {
    if (std::strcmp(v.causality, "output") == 0) {
      outputs += "      <Unknown index=\"" + std::to_string(index) + "\" dependencies=\"\"/>\n";
    }
    ++index;
  }
  // The same output list serves as the initial unknowns.
  return "  <ModelStructure>\n    <Outputs>\n" + outputs + "    </Outputs>\n    <InitialUnknowns>\n" +
         outputs + "    </InitialUnknowns>\n  </ModelStructure>\n";
}

PanelDescription describe() {
  std::string xml =
      std::string(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<fmiModelDescription fmiVersion=\"2.0\" modelName=\"harrowPanel\" guid=\"") +
      kGuidPlaceholder +
      "\" description=\"harrow's instrument panel: every step draws one frame of the inputs "
      "and reads the outputs of the last frame\" generationTool=\"harrow\" "
      "variableNamingConvention=\"flat\">\n"
      "  <CoSimulation modelIdentifier=\"" +
      kModelIdentifier +
      "\" canHandleVariableCommunicationStepSize=\"true\" "
      "canBeInstantiatedOnlyOncePerProcess=\"true\" canNotUseMemoryManagementFunctions=\"true\"/>\n"
      "  <UnitDefinitions>\n"
      "    <Unit name=\"deg\">\n"
      "      <BaseUnit rad=\"1\" factor=\"0.017453292519943295\"/>\n"
      "    </Unit>\n"
      "  </UnitDefinitions>\n"
      "  <LogCategories>\n"
      "    <Category name=\"logStatusError\" description=\"calls refused, a panel that cannot "
      "open or be served, a snapshot that cannot be written\"/>\n"
      "    <Category name=\"logStatusDiscard\" description=\"values refused, steps after the "
      "window was closed\"/>\n"
      "    <Category name=\"logStatusOK\" description=\"the address of the served panel's page\"/>\n"
      "  </LogCategories>\n"
      "  <DefaultExperiment startTime=\"0\" stepSize=\"0.033\"/>\n"
      "  <ModelVariables>\n";
  for (const PanelVariable& v : kPanelVariables) {
    xml += variable_xml(v);
  }
  xml += "  </ModelVariables>\n" + model_structure_xml() + "</fmiModelDescription>\n";
  // The hash is taken over the text while it still holds the placeholder, so the guid never
  // depends on itself.
  const std::string guid = fmi::guid_of(xml);
  xml.replace(xml.find(kGuidPlaceholder), std::strlen(kGuidPlaceholder), guid);
  return {std::move(xml), guid};
}

}  // namespace

const PanelDescription& panel_description() {
  // Built on the first call only; every later call returns the same object.
  static const PanelDescription description = describe();
  return description;
}

// A linear scan is used, and the base type must match too, because references repeat across types:
// reference 0 is rightWarning, mode, scaleAngle and snapshotFile.
const PanelVariable* find_variable(BaseType type, fmi2ValueReference reference) {
  for (const PanelVariable& v : kPanelVariables) {
    if (v.type == type && v.reference == reference) {
      return &v;
    }
  }
  return nullptr;
}

const char* base_type_name(BaseType type) {
  switch (type) {
    case BaseType::kReal:
      return "Real";
    case BaseType::kInteger:
      return "Integer";
    case BaseType::kBoolean:
      return "Boolean";
    case BaseType::kString:
      // Breaking out sends kString, and any value outside the enum, to the final return.
      break;
  }
  return "String";
}

}  // namespace harrow::panel_fmu
