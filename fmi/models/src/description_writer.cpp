/*
 * Builds the model description as one XML string, in a fixed order: header and CoSimulation
 * capabilities, units, enumeration types, log categories, default experiment, one ScalarVariable
 * per entry of the model's variable list, and the model structure. Every variable row comes from
 * the same ModelVariables, so the order of `model.variables` fixes both the XML order and the
 * 1-based indices that ModelStructure uses. The guid attribute first holds a placeholder. Once the
 * text is complete, the guid is computed from that text and put in place of the placeholder.
 */
#include "description_writer.h"

#include <harrow/fmi/guid.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace harrow::fmi {

namespace {

constexpr const char* kGuidPlaceholder = "@GUID@";

// Only the four characters that matter inside a double-quoted attribute are replaced. Every other
// byte is copied as it is, so "a<b" becomes "a&lt;b".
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
std::string real_text(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// An enumerator that is not listed also ends at the "local" return.
const char* causality_name(Causality c) {
  switch (c) {
    case Causality::kParameter:
      return "parameter";
    case Causality::kInput:
      return "input";
    case Causality::kOutput:
      return "output";
    case Causality::kLocal:
      break;
  }
  return "local";
}

// Every model variable changes only when a cycle runs; a real input is read by each cycle, so
// it may follow a continuous signal of the importer.
const char* variability_of(const FmuVariable& v) {
  if (v.causality == Causality::kParameter)
    return "fixed";
  if (v.causality == Causality::kInput && v.type == BaseType::kReal)
    return "continuous";
  return "discrete";
}

// Outputs and locals are computed (initial "calculated", no start); the parameter and the
// inputs carry their start values.
bool has_start(const FmuVariable& v) {
  return v.causality == Causality::kParameter || v.causality == Causality::kInput;
}

// Writes the start value that lies at the variable's address after the interface's init. A Real
// with no address is the period parameter, which starts at kDefaultPeriod. An infinity or NaN
// fails the whole description, because real_text would write text that does not read back as a
// finite real. Integers and enumerations are read as 32 bits. A boolean is one byte, and any
// non-zero byte is written as "true".
bool start_text(const FmuVariable& v, std::string& text, std::string& error) {
  switch (v.type) {
    case BaseType::kReal: {
      double value = kDefaultPeriod;
      if (v.address != nullptr)
        std::memcpy(&value, v.address, sizeof value);
      if (!std::isfinite(value)) {
        error = "the start value of " + v.name + " is not finite";
        return false;
      }
      text = real_text(value);
      return true;
    }
    case BaseType::kInteger:
    case BaseType::kEnumeration: {
      std::int32_t value;
      std::memcpy(&value, v.address, sizeof value);
      text = std::to_string(value);
      return true;
    }
    case BaseType::kBoolean:
      text = *v.address != 0 ? "true" : "false";
      return true;
  }
  return false;
}

// An empty `start` leaves out the start attribute, which is the case for outputs and locals. Only
// the period parameter has a Real with a unit. An enumeration refers to its SimpleType by name,
// through the index that the variable keeps into `model.enumerations`.
std::string type_element(const ModelVariables& model, const FmuVariable& v, const std::string& start) {
  const std::string start_attribute = start.empty() ? "" : " start=\"" + start + "\"";
  switch (v.type) {
    case BaseType::kReal:
      return "<Real" + start_attribute + (v.causality == Causality::kParameter ? " unit=\"s\"" : "") + "/>";
    case BaseType::kInteger:
      return "<Integer" + start_attribute + "/>";
    case BaseType::kBoolean:
      return "<Boolean" + start_attribute + "/>";
    case BaseType::kEnumeration:
      return "<Enumeration declaredType=\"" + escaped(model.enumerations[v.enumeration].name) + "\"" +
             start_attribute + "/>";
  }
  return {};
}

// A model without enumerations gets no TypeDefinitions element at all. Each enumeration has its
// items in the order items_of found them.
void write_type_definitions(const ModelVariables& model, std::string& xml) {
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

// Stops at the first start value that cannot be written, and leaves `xml` half built. The caller
// then returns nothing, so the partial text is dropped.
bool write_variables(const ModelVariables& model, std::string& xml, std::string& error) {
  xml += "  <ModelVariables>\n";
  for (const FmuVariable& v : model.variables) {
    std::string start;
    if (has_start(v) && !start_text(v, start, error))
      return false;
    xml += "    <ScalarVariable name=\"" + escaped(v.name) + "\" valueReference=\"" +
           std::to_string(v.reference) + "\" causality=\"" + causality_name(v.causality) +
           "\" variability=\"" + variability_of(v) + "\"";
    // The parameter gets a description. Outputs and locals are marked calculated. Inputs get
    // neither attribute and rely on their start.
    if (v.causality == Causality::kParameter)
      xml += " description=\"seconds between two cycles of the model\"";
    else if (v.causality != Causality::kInput)
      xml += " initial=\"calculated\"";
    xml += ">\n      " + type_element(model, v, start) + "\n    </ScalarVariable>\n";
  }
  xml += "  </ModelVariables>\n";
  return true;
}

// Outputs change only when a step runs a cycle, and their values after init are the model's
// own: they depend on no input, now or at initialization.
void write_model_structure(const ModelVariables& model, std::string& xml) {
  std::string outputs;
  for (std::size_t i = 0; i < model.variables.size(); ++i) {
    if (model.variables[i].causality == Causality::kOutput)
      outputs += "      <Unknown index=\"" + std::to_string(i + 1) + "\" dependencies=\"\"/>\n";
  }
  xml += "  <ModelStructure>\n";
  if (!outputs.empty())
    xml += "    <Outputs>\n" + outputs + "    </Outputs>\n    <InitialUnknowns>\n" + outputs +
           "    </InitialUnknowns>\n";
  xml += "  </ModelStructure>\n";
}

}  // namespace

// The model name is the first entry of the top scope. The description and the identifier are both
// escaped, since neither is controlled here.
std::optional<DescribedModel> describe_model(const ModelVariables& model, const std::string& model_identifier,
                                             std::string& error) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<fmiModelDescription fmiVersion=\"2.0\" modelName=\"" +
      escaped(model.model_name) + "\" guid=\"" + kGuidPlaceholder + "\" description=\"harrow model " +
      escaped(model_identifier) +
      ": one cycle of the model every period seconds\" generationTool=\"harrow\" "
      "variableNamingConvention=\"flat\">\n"
      "  <CoSimulation modelIdentifier=\"" +
      escaped(model_identifier) +
      "\" canHandleVariableCommunicationStepSize=\"true\" canBeInstantiatedOnlyOncePerProcess=\"true\" "
      "canNotUseMemoryManagementFunctions=\"true\" canGetAndSetFMUstate=\"true\" "
      "canSerializeFMUstate=\"true\"/>\n"
      "  <UnitDefinitions>\n    <Unit name=\"s\">\n      <BaseUnit s=\"1\"/>\n    </Unit>\n  "
      "</UnitDefinitions>\n";
  write_type_definitions(model, xml);
  xml +=
      "  <LogCategories>\n"
      "    <Category name=\"logStatusError\" description=\"calls refused and steps abandoned\"/>\n"
      "    <Category name=\"logStatusDiscard\" description=\"values refused\"/>\n"
      "  </LogCategories>\n"
      "  <DefaultExperiment startTime=\"0\" stepSize=\"" +
      real_text(kDefaultPeriod) + "\"/>\n";
  if (!write_variables(model, xml, error))
    return std::nullopt;
  write_model_structure(model, xml);
  xml += "</fmiModelDescription>\n";
  // guid_of sees the finished description with the placeholder still in it. The first occurrence
  // of the placeholder is then replaced by the result.
  const std::string guid = guid_of(xml);
  xml.replace(xml.find(kGuidPlaceholder), std::strlen(kGuidPlaceholder), guid);
  return DescribedModel{std::move(xml), guid};
}

}  // namespace harrow::fmi
