#include "description_writer.h"

#include <harrow/fmi/guid.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace harrow::fmi {

namespace {

constexpr const char* kGuidPlaceholder = "@GUID@";

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The shortest text that reads back as exactly `value`.
std::string realText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

const char* causalityName(Causality c) {
  switch (c) {
    case Causality::parameter:
      return "parameter";
    case Causality::input:
      return "input";
    case Causality::output:
      return "output";
    case Causality::local:
      break;
  }
  return "local";
}

// Every model variable changes only when a cycle runs; a real input is read by each cycle, so
// it may follow a continuous signal of the importer.
const char* variabilityOf(const FmuVariable& v) {
  if (v.causality == Causality::parameter)
    return "fixed";
  if (v.causality == Causality::input && v.type == BaseType::real)
    return "continuous";
  return "discrete";
}

// Outputs and locals are computed (initial "calculated", no start); the parameter and the
// inputs carry their start values.
bool hasStart(const FmuVariable& v) {
  return v.causality == Causality::parameter || v.causality == Causality::input;
}

bool startText(const FmuVariable& v, std::string& text, std::string& error) {
  switch (v.type) {
    case BaseType::real: {
      double value = kDefaultPeriod;
      if (v.address != nullptr)
        std::memcpy(&value, v.address, sizeof value);
      if (!std::isfinite(value)) {
        error = "the start value of " + v.name + " is not finite";
        return false;
      }
      text = realText(value);
      return true;
    }
    case BaseType::integer:
    case BaseType::enumeration: {
      std::int32_t value;
      std::memcpy(&value, v.address, sizeof value);
      text = std::to_string(value);
      return true;
    }
    case BaseType::boolean:
      text = *v.address != 0 ? "true" : "false";
      return true;
  }
  return false;
}

std::string typeElement(const ModelVariables& model, const FmuVariable& v, const std::string& start) {
  const std::string startAttribute = start.empty() ? "" : " start=\"" + start + "\"";
  switch (v.type) {
    case BaseType::real:
      return "<Real" + startAttribute + (v.causality == Causality::parameter ? " unit=\"s\"" : "") + "/>";
    case BaseType::integer:
      return "<Integer" + startAttribute + "/>";
    case BaseType::boolean:
      return "<Boolean" + startAttribute + "/>";
    case BaseType::enumeration:
      return "<Enumeration declaredType=\"" + escaped(model.enumerations[v.enumeration].name) + "\"" +
             startAttribute + "/>";
  }
  return {};
}

void writeTypeDefinitions(const ModelVariables& model, std::string& xml) {
  if (model.enumerations.empty())
    return;
  xml += "  <TypeDefinitions>\n";
  for (const EnumerationType& e : model.enumerations) {
    xml += "    <SimpleType name=\"" + escaped(e.name) + "\">\n      <Enumeration>\n";
    for (const EnumerationItem& item : e.items)
      xml += "        <Item name=\"" + escaped(item.name) + "\" value=\"" + std::to_string(item.value) +
             "\"/>\n";
    xml += "      </Enumeration>\n    </SimpleType>\n";
  }
  xml += "  </TypeDefinitions>\n";
}

bool writeVariables(const ModelVariables& model, std::string& xml, std::string& error) {
  xml += "  <ModelVariables>\n";
  for (const FmuVariable& v : model.variables) {
    std::string start;
    if (hasStart(v) && !startText(v, start, error))
      return false;
    xml += "    <ScalarVariable name=\"" + escaped(v.name) + "\" valueReference=\"" +
           std::to_string(v.reference) + "\" causality=\"" + causalityName(v.causality) +
           "\" variability=\"" + variabilityOf(v) + "\"";
    if (v.causality == Causality::parameter)
      xml += " description=\"seconds between two cycles of the model\"";
    else if (v.causality != Causality::input)
      xml += " initial=\"calculated\"";
    xml += ">\n      " + typeElement(model, v, start) + "\n    </ScalarVariable>\n";
  }
  xml += "  </ModelVariables>\n";
  return true;
}

// Outputs change only when a step runs a cycle, and their values after init are the model's
// own: they depend on no input, now or at initialization.
void writeModelStructure(const ModelVariables& model, std::string& xml) {
  std::string outputs;
  for (std::size_t i = 0; i < model.variables.size(); ++i) {
    if (model.variables[i].causality == Causality::output)
      outputs += "      <Unknown index=\"" + std::to_string(i + 1) + "\" dependencies=\"\"/>\n";
  }
  xml += "  <ModelStructure>\n";
  if (!outputs.empty())
    xml += "    <Outputs>\n" + outputs + "    </Outputs>\n    <InitialUnknowns>\n" + outputs +
           "    </InitialUnknowns>\n";
  xml += "  </ModelStructure>\n";
}

}  // namespace

std::optional<DescribedModel> describeModel(const ModelVariables& model, const std::string& modelIdentifier,
                                            std::string& error) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<fmiModelDescription fmiVersion=\"2.0\" modelName=\"" +
      escaped(model.modelName) + "\" guid=\"" + kGuidPlaceholder + "\" description=\"harrow model " +
      escaped(modelIdentifier) +
      ": one cycle of the model every period seconds\" generationTool=\"harrow\" "
      "variableNamingConvention=\"flat\">\n"
      "  <CoSimulation modelIdentifier=\"" +
      escaped(modelIdentifier) +
      "\" canHandleVariableCommunicationStepSize=\"true\" canBeInstantiatedOnlyOncePerProcess=\"true\" "
      "canNotUseMemoryManagementFunctions=\"true\" canGetAndSetFMUstate=\"true\" "
      "canSerializeFMUstate=\"true\"/>\n"
      "  <UnitDefinitions>\n    <Unit name=\"s\">\n      <BaseUnit s=\"1\"/>\n    </Unit>\n  "
      "</UnitDefinitions>\n";
  writeTypeDefinitions(model, xml);
  xml +=
      "  <LogCategories>\n"
      "    <Category name=\"logStatusError\" description=\"calls refused and steps abandoned\"/>\n"
      "    <Category name=\"logStatusDiscard\" description=\"values refused\"/>\n"
      "  </LogCategories>\n"
      "  <DefaultExperiment startTime=\"0\" stepSize=\"" +
      realText(kDefaultPeriod) + "\"/>\n";
  if (!writeVariables(model, xml, error))
    return std::nullopt;
  writeModelStructure(model, xml);
  xml += "</fmiModelDescription>\n";
  const std::string guid = guidOf(xml);
  xml.replace(xml.find(kGuidPlaceholder), std::strlen(kGuidPlaceholder), guid);
  return DescribedModel{std::move(xml), guid};
}

}  // namespace harrow::fmi
