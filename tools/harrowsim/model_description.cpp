/*
 * Checks an FMI 2.0 modelDescription.xml and fills a ModelDescription for a Co-Simulation FMU.
 * read_model_description parses the text with pugixml and hands the root to a one-shot Reader. The
 * Reader walks the sections in a fixed order: CoSimulation, units, types, log categories, default
 * experiment, variables and model structure. Each check calls fail, which throws Invalid. Only
 * read_model_description catches it, so the first fault stops the read and becomes the error text.
 * Units, display units and simple types must be gathered before variables are read, and variables
 * must be read before the model structure, because later steps look up what earlier ones stored.
 */
#include "model_description.h"

#include "value_parser.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace harrow::sim::fmi {

namespace {

// The first fault found; thrown inside the reader only.
struct Invalid {
  // Holds the text without a file prefix; read_model_description adds "modelDescription.xml: " in
  // front of it.
  std::string message;
};

// Throwing lets every check be a single call, with no error codes to pass back up through the
// Reader's methods.
[[noreturn]] void fail(std::string message) { throw Invalid{std::move(message)}; }

std::string quoted(std::string_view text) {
  // Longer text is cut so that 60 characters sit between the quotes: a 100-character name keeps
  // its first 57 characters followed by "...".
  constexpr std::size_t kLongest = 60;
  if (text.size() > kLongest)
    return "\"" + std::string(text.substr(0, kLongest - 3)) + "...\"";
  return "\"" + std::string(text) + "\"";
}

// An index, an order or a value reference: a whole number from `low` to `high`. (Values, such
// as start values and items, are read by harrowSim's one set of rules, value_parser.h.)
bool parse_index(const std::string& text, long long low, long long high, long long& value) {
  // strtoll alone would skip leading spaces and accept " 5", so this filter refuses whitespace and
  // any other character first; text such as "1-2" gets through here but fails the end check below.
  if (text.empty() || text.find_first_not_of("+-0123456789") != std::string::npos)
    return false;
  char* end = nullptr;
  // errno is cleared so that an ERANGE left by an earlier call cannot be taken for an overflow in
  // this one.
  errno = 0;
  value = std::strtoll(text.c_str(), &end, 10);
  // The whole text must be consumed, with no overflow, and the value must lie in range: "12" with
  // low 1 and high 10 is refused.
  return end == text.c_str() + text.size() && errno == 0 && value >= low && value <= high;
}

bool is_c_identifier(std::string_view text) {
  // "2fmu" is refused for its leading digit, while "_fmu2" passes; only ASCII letters, digits and
  // underscores count.
  if (text.empty() || (text[0] >= '0' && text[0] <= '9'))
    return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string where(const pugi::xml_node& node) { return "<" + std::string(node.name()) + ">"; }

// Only a missing attribute fails; a present but empty one returns an empty string.
std::string required(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute a = node.attribute(name);
  if (!a)
    fail(where(node) + " has no " + name + " attribute");
  return a.value();
}

bool boolean_attribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute a = node.attribute(name);
  // Starting at false makes an absent flag read as false, so only a present attribute that does
  // not parse is refused.
  std::optional<bool> value = false;
  if (a)
    value = sim::parse_boolean(a.value());
  if (!value)
    fail(where(node) + " " + name + "=" + quoted(a.value()) + " is not a boolean (true, false, 1 or 0)");
  return *value;
}

// Absence gives nullopt so callers pick their own default; a present value must parse and be
// finite, so "inf" or "nan" fails.
std::optional<double> real_attribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute a = node.attribute(name);
  if (!a)
    return std::nullopt;
  const std::optional<double> value = sim::parse_real(a.value());
  if (!value || !std::isfinite(*value))
    fail(where(node) + " " + name + "=" + quoted(a.value()) + " is not a finite real number");
  return value;
}

// Only element nodes are kept, so whitespace text, comments and processing instructions between
// tags never count as children.
std::vector<pugi::xml_node> element_children(const pugi::xml_node& node) {
  std::vector<pugi::xml_node> children;
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element)
      children.push_back(child);
  }
  return children;
}

// Children of `node` named in `order`, each at most once and in that order; anything else is refused.
void check_order(const pugi::xml_node& node, const std::vector<std::string_view>& order) {
  // rank is the position in `order` of the last child seen; with order {A, B, C} and children A,
  // C, B, C sets rank 2 and B, at position 1, fails as out of order.
  std::size_t rank = 0;
  std::set<std::string_view> seen;
  for (const pugi::xml_node& child : element_children(node)) {
    const auto it = std::find(order.begin(), order.end(), std::string_view(child.name()));
    if (it == order.end())
      fail(where(node) + " holds an unknown element " + where(child));
    // Repeats are caught before the order test, so A, A is reported as "twice" rather than as out
    // of order.
    if (!seen.insert(*it).second)
      fail(where(node) + " holds " + where(child) + " twice");
    const std::size_t at = static_cast<std::size_t>(it - order.begin());
    if (at < rank)
      fail(where(node) + ": " + where(child) + " comes after " + std::string(order[rank]) +
           " (out of order)");
    rank = at;
  }
}

// A list element, when present, holds at least one item and nothing else.
std::vector<pugi::xml_node> items(const pugi::xml_node& list, const char* item) {
  std::vector<pugi::xml_node> found;
  for (const pugi::xml_node& child : element_children(list)) {
    if (std::string_view(child.name()) != item)
      fail(where(list) + " holds " + where(child) + " where only <" + item + "> belongs");
    found.push_back(child);
  }
  // An empty list such as <ModelVariables/> is refused here, so a description with no variables
  // fails.
  if (found.empty())
    fail(where(list) + " is empty (a list holds at least one <" + std::string(item) + ">)");
  return found;
}

// The base type of one TypeDefinitions entry, plus its items when it is an Enumeration;
// declared_type copies these items into each variable that names the type.
struct SimpleType {
  BaseType type;
  std::vector<EnumerationItem> items;
};

// The match is case-sensitive; nullopt for any other name, which callers treat as a missing or
// wrong type element.
std::optional<BaseType> base_type_of(std::string_view element) {
  if (element == "Real")
    return BaseType::kReal;
  if (element == "Integer")
    return BaseType::kInteger;
  if (element == "Boolean")
    return BaseType::kBoolean;
  if (element == "String")
    return BaseType::kString;
  if (element == "Enumeration")
    return BaseType::kEnumeration;
  return std::nullopt;
}

template <class E>
E enum_attribute(const pugi::xml_node& node, const char* name,
                 const std::vector<std::pair<const char*, E>>& table, E fallback) {
  // An absent attribute gives the fallback; a present one must equal a table text exactly, case
  // included.
  const pugi::xml_attribute a = node.attribute(name);
  if (!a)
    return fallback;
  for (const auto& [text, value] : table) {
    if (std::string_view(a.value()) == text)
      return value;
  }
  // fail never returns, so no value is needed after the loop.
  fail(where(node) + " " + name + "=" + quoted(a.value()) + " is not one of its values");
}

// These tables serve parsing through enum_attribute and, searched the other way, the names used in
// messages.
const std::vector<std::pair<const char*, Causality>> kCausalities = {
    {"parameter", Causality::kParameter}, {"calculatedParameter", Causality::kCalculatedParameter},
    {"input", Causality::kInput},         {"output", Causality::kOutput},
    {"local", Causality::kLocal},         {"independent", Causality::kIndependent},
};
const std::vector<std::pair<const char*, Variability>> kVariabilities = {
    {"constant", Variability::kConstant},     {"fixed", Variability::kFixed},
    {"tunable", Variability::kTunable},       {"discrete", Variability::kDiscrete},
    {"continuous", Variability::kContinuous},
};
const std::vector<std::pair<const char*, Initial>> kInitials = {
    {"exact", Initial::kExact},
    {"approx", Initial::kApprox},
    {"calculated", Initial::kCalculated},
};

const char* variability_name(Variability v) {
  for (const auto& [text, value] : kVariabilities) {
    if (value == v)
      return text;
  }
  // Reached only for a value that is not in the table.
  return "?";
}

// The initial values allowed for a combination, the default first; nothing when the combination
// is forbidden, {none} when `initial` must be absent.
std::optional<std::vector<Initial>> allowed_initials(Causality c, Variability v) {
  using I = Initial;
  const bool fixed_or_tunable = v == Variability::kFixed || v == Variability::kTunable;
  const bool discrete_or_continuous = v == Variability::kDiscrete || v == Variability::kContinuous;
  switch (c) {
    case Causality::kParameter:
      return fixed_or_tunable ? std::optional(std::vector{I::kExact}) : std::nullopt;
    case Causality::kCalculatedParameter:
      return fixed_or_tunable ? std::optional(std::vector{I::kCalculated, I::kApprox}) : std::nullopt;
    case Causality::kInput:
      return discrete_or_continuous ? std::optional(std::vector{I::kNone}) : std::nullopt;
    case Causality::kOutput:
    case Causality::kLocal:
      if (v == Variability::kConstant)
        return std::vector{I::kExact};
      if (fixed_or_tunable)
        return c == Causality::kLocal ? std::optional(std::vector{I::kCalculated, I::kApprox}) : std::nullopt;
      // Reached for discrete or continuous, where any of the three is allowed and calculated is
      // the default.
      return std::vector{I::kCalculated, I::kExact, I::kApprox};
    case Causality::kIndependent:
      return v == Variability::kContinuous ? std::optional(std::vector{I::kNone}) : std::nullopt;
  }
  // Reached only for a causality outside the enumeration.
  return std::nullopt;
}

// The space a value reference is unique in: Integer and Enumeration share one.
int reference_space(BaseType t) {
  // Integer 3 and Enumeration 3 land in one space and are checked as aliases, while Real 3 and
  // Integer 3 do not clash.
  switch (t) {
    case BaseType::kReal:
      return 0;
    case BaseType::kInteger:
    case BaseType::kEnumeration:
      return 1;
    case BaseType::kBoolean:
      return 2;
    case BaseType::kString:
      return 3;
  }
  // Returned only for a type outside the enumeration.
  return 4;
}

bool settable(const ScalarVariable& v) {
  // Inputs and parameters can always be set; any other variable can be set only when it is not
  // constant and its initial is exact or approx, so a local with initial calculated cannot.
  return v.causality == Causality::kInput || v.causality == Causality::kParameter ||
         (v.variability != Variability::kConstant &&
          (v.initial == Initial::kExact || v.initial == Initial::kApprox));
}

// read moves d_ out at its end, so a Reader serves one document; read_model_description builds a
// fresh one for each call.
class Reader {
 public:
  ModelDescription read(const pugi::xml_node& root) {
    if (std::string_view(root.name()) != "fmiModelDescription")
      fail("the root element is " + where(root) + ", not <fmiModelDescription>");
    const std::string version = required(root, "fmiVersion");
    // The version must match the text "2.0" exactly.
    if (version != "2.0")
      fail("fmiVersion is " + quoted(version) + ": harrowSim runs FMI 2.0 FMUs (fmiVersion \"2.0\")");
    d_.model_name = required(root, "modelName");
    d_.guid = required(root, "guid");
    // The naming convention is only checked, not stored.
    if (const pugi::xml_attribute naming = root.attribute("variableNamingConvention");
        naming && std::string_view(naming.value()) != "flat" &&
        std::string_view(naming.value()) != "structured")
      fail("variableNamingConvention " + quoted(naming.value()) + " is neither flat nor structured");
    // Because check_order refuses repeats, each root.child lookup below finds the only element of
    // that name.
    check_order(root, {"ModelExchange", "CoSimulation", "UnitDefinitions", "TypeDefinitions", "LogCategories",
                       "DefaultExperiment", "VendorAnnotations", "ModelVariables", "ModelStructure"});
    // ModelExchange passes check_order but is otherwise ignored; CoSimulation is required.
    const pugi::xml_node cs = root.child("CoSimulation");
    if (!cs)
      fail("the FMU has no <CoSimulation> element: harrowSim runs Co-Simulation FMUs");
    co_simulation(cs);
    // Units and types must be read before ModelVariables, because check_units and declared_type
    // consult units_, display_units_ and types_.
    if (const pugi::xml_node units = root.child("UnitDefinitions"))
      unit_definitions(units);
    if (const pugi::xml_node types = root.child("TypeDefinitions"))
      type_definitions(types);
    // Log categories are only checked for unique names; nothing about them is kept.
    if (const pugi::xml_node categories = root.child("LogCategories"))
      unique_names(items(categories, "Category"), "log category");
    if (const pugi::xml_node experiment = root.child("DefaultExperiment"))
      default_experiment(experiment);
    const pugi::xml_node variables = root.child("ModelVariables");
    if (!variables)
      fail("the description has no <ModelVariables>");
    model_variables(variables);
    // ModelStructure is read last because its indices refer to positions in d_.variables.
    const pugi::xml_node structure = root.child("ModelStructure");
    if (!structure)
      fail("the description has no <ModelStructure>");
    model_structure(structure);
    return std::move(d_);
  }

 private:
  void co_simulation(const pugi::xml_node& cs) {
    d_.model_identifier = required(cs, "modelIdentifier");
    if (!is_c_identifier(d_.model_identifier))
      fail("modelIdentifier " + quoted(d_.model_identifier) + " is not a C identifier");
    // These flags are only checked to be booleans; their values are dropped.
    for (const char* flag : {"needsExecutionTool", "canInterpolateInputs", "canRunAsynchronuously",
                             "canNotUseMemoryManagementFunctions", "providesDirectionalDerivative"})
      boolean_attribute(cs, flag);
    // An absent flag is read as false (see boolean_attribute).
    d_.can_handle_variable_communication_step_size =
        boolean_attribute(cs, "canHandleVariableCommunicationStepSize");
    d_.can_get_and_set_fmu_state = boolean_attribute(cs, "canGetAndSetFMUstate");
    d_.can_serialize_fmu_state = boolean_attribute(cs, "canSerializeFMUstate");
    d_.can_be_instantiated_only_once_per_process =
        boolean_attribute(cs, "canBeInstantiatedOnlyOncePerProcess");
    // The order is range-checked from 0 to UINT32_MAX and then dropped.
    if (const pugi::xml_attribute order = cs.attribute("maxOutputDerivativeOrder")) {
      long long value = 0;
      if (!parse_index(order.value(), 0, UINT32_MAX, value))
        fail("<CoSimulation> maxOutputDerivativeOrder=" + quoted(order.value()) +
             " is not an unsigned integer");
    }
    // SourceFiles is the only child element allowed, and each of its File entries needs a name.
    check_order(cs, {"SourceFiles"});
    if (const pugi::xml_node files = cs.child("SourceFiles")) {
      for (const pugi::xml_node& file : items(files, "File"))
        required(file, "name");
    }
  }

  // Names are compared exactly; a node with no name fails in required before any duplicate test.
  void unique_names(const std::vector<pugi::xml_node>& nodes, const char* what) {
    std::set<std::string> names;
    for (const pugi::xml_node& n : nodes) {
      const std::string name = required(n, "name");
      if (!names.insert(name).second)
        fail(std::string(what) + " " + quoted(name) + " is defined twice");
    }
  }

  void unit_definitions(const pugi::xml_node& list) {
    const auto units = items(list, "Unit");
    unique_names(units, "unit");
    for (const pugi::xml_node& unit : units) {
      // unique_names has already required the name, so the attribute exists here.
      units_.insert(unit.attribute("name").value());
      // Display unit names from every unit go into one set, so check_units matches a displayUnit
      // against all of them rather than against its own unit; children other than DisplayUnit are
      // skipped.
      for (const pugi::xml_node& child : element_children(unit)) {
        if (std::string_view(child.name()) == "DisplayUnit")
          display_units_.insert(required(child, "name"));
      }
    }
  }

  void check_units(const pugi::xml_node& node) {
    if (const pugi::xml_attribute unit = node.attribute("unit"); unit && units_.count(unit.value()) == 0)
      fail(where(node) + " unit " + quoted(unit.value()) + " is not defined in <UnitDefinitions>");
    if (const pugi::xml_attribute unit = node.attribute("displayUnit");
        unit && display_units_.count(unit.value()) == 0)
      fail(where(node) + " displayUnit " + quoted(unit.value()) + " is not defined in <UnitDefinitions>");
  }

  void type_definitions(const pugi::xml_node& list) {
    for (const pugi::xml_node& simple : items(list, "SimpleType")) {
      const std::string name = required(simple, "name");
      const auto children = element_children(simple);
      // The SimpleType must hold exactly one element child, and it must be one of the five type
      // elements.
      if (children.size() != 1 || !base_type_of(children[0].name()))
        fail("SimpleType " + quoted(name) +
             " does not hold exactly one Real, Integer, Boolean, String or Enumeration");
      SimpleType t{*base_type_of(children[0].name()), {}};
      check_units(children[0]);
      if (t.type == BaseType::kEnumeration)
        t.items = enumeration_items(children[0], name);
      // types_ is keyed by name, so emplace refuses a second definition with the same name.
      if (!types_.emplace(name, std::move(t)).second)
        fail("SimpleType " + quoted(name) + " is defined twice");
    }
  }

  std::vector<EnumerationItem> enumeration_items(const pugi::xml_node& enumeration,
                                                 const std::string& type_name) {
    std::vector<EnumerationItem> found;
    for (const pugi::xml_node& item : items(enumeration, "Item")) {
      const std::string name = required(item, "name");
      const std::string text = required(item, "value");
      // Item values must parse as 32-bit integers through value_parser.h.
      const std::optional<std::int32_t> value = sim::parse_integer(text);
      if (!value)
        fail("item " + quoted(name) + " of " + quoted(type_name) + " has value " + quoted(text) +
             ", not a 32-bit integer");
      // Each new value is compared with every earlier item, so items 1 and 1 under different names
      // are refused.
      for (const EnumerationItem& other : found) {
        if (other.value == *value)
          fail("items " + quoted(other.name) + " and " + quoted(name) + " of " + quoted(type_name) +
               " have the same value " + text);
      }
      found.push_back({name, *value});
    }
    return found;
  }

  void default_experiment(const pugi::xml_node& experiment) {
    // An absent startTime gives 0.0, while absent stopTime and stepSize stay empty; tolerance is
    // checked and dropped.
    d_.start_time = real_attribute(experiment, "startTime").value_or(0.0);
    d_.stop_time = real_attribute(experiment, "stopTime");
    real_attribute(experiment, "tolerance");
    d_.step_size = real_attribute(experiment, "stepSize");
    // A stepSize of 0 is refused as well as a negative one.
    if (d_.step_size && *d_.step_size <= 0.0)
      fail("<DefaultExperiment> stepSize is not positive");
  }

  void model_variables(const pugi::xml_node& list) {
    std::set<std::string> names;
    // Maps (reference space, value reference) to the index of the first variable using it, so
    // every later alias is compared with that first variable only.
    std::map<std::pair<int, std::uint32_t>, std::size_t> references;
    bool independent = false;
    for (const pugi::xml_node& node : items(list, "ScalarVariable")) {
      ScalarVariable v = scalar_variable(node);
      if (!names.insert(v.name).second)
        fail("two variables are named " + quoted(v.name));
      if (v.causality == Causality::kIndependent) {
        if (independent)
          fail("more than one variable is independent (the time)");
        independent = true;
      }
      // For example, if variables 1 and 3 share Real reference 7, emplace fails when variable 3 is
      // read, and check_alias compares variable 1 with variable 3.
      const auto [it, fresh] =
          references.emplace(std::pair(reference_space(v.type), v.value_reference), d_.variables.size());
      if (!fresh)
        check_alias(d_.variables[it->second], v);
      d_.variables.push_back(std::move(v));
      // Kept parallel to d_.variables, so that index k - 1 later finds variable k's XML node.
      variable_nodes_.push_back(node);
    }
  }

  // Two variables with one value reference are aliases of one value: allowed when at most one
  // can be set and at most one has a start value.
  static void check_alias(const ScalarVariable& a, const ScalarVariable& b) {
    const std::string which = std::string(base_type_name(b.type)) + " value reference " +
                              std::to_string(b.value_reference) + " is used by both " + quoted(a.name) +
                              " and " + quoted(b.name);
    // This catches an Integer and an Enumeration that share a reference, since reference_space
    // puts those two types in one space.
    if (a.type != b.type)
      fail(which + " (of different types)");
    if (settable(a) && settable(b))
      fail(which + " (aliases, but both can be set)");
    if (a.start && b.start)
      fail(which + " (aliases, but both have a start value)");
  }

  ScalarVariable scalar_variable(const pugi::xml_node& node) {
    ScalarVariable v{};
    v.name = required(node, "name");
    // A tab or line break in a name is refused, as is an empty name.
    if (v.name.empty() || v.name.find_first_of("\r\n\t") != std::string::npos)
      fail("variable name " + quoted(v.name) + " is empty or holds a line break or tab");
    const std::string reference = required(node, "valueReference");
    long long vr = 0;
    if (!parse_index(reference, 0, UINT32_MAX, vr))
      fail("variable " + quoted(v.name) + " has valueReference " + quoted(reference) +
           ", not an unsigned integer");
    v.value_reference = static_cast<std::uint32_t>(vr);
    // An absent causality means local, and an absent variability means continuous.
    v.causality = enum_attribute(node, "causality", kCausalities, Causality::kLocal);
    v.variability = enum_attribute(node, "variability", kVariabilities, Variability::kContinuous);
    const auto children = element_children(node);
    if (children.empty() || !base_type_of(children[0].name()))
      fail("variable " + quoted(v.name) +
           " has no type element (Real, Integer, Boolean, String or Enumeration)");
    // Only one Annotations element may follow the type element: Real, Annotations passes, while
    // Real, Annotations, Annotations fails at the third child.
    for (std::size_t k = 1; k < children.size(); ++k) {
      if (std::string_view(children[k].name()) != "Annotations" || k > 1)
        fail("variable " + quoted(v.name) + " holds " + where(children[k]) + " after its type element");
    }
    const pugi::xml_node type = children[0];
    v.type = *base_type_of(type.name());
    // Must come before initial_and_start, because check_start tests Enumeration starts against the
    // items copied in here.
    declared_type(type, v);
    check_units(type);
    // Since the default variability is continuous, an Integer, Boolean, String or Enumeration
    // variable with no variability attribute fails here.
    if (v.type != BaseType::kReal && v.variability == Variability::kContinuous)
      fail("variable " + quoted(v.name) + " is " + base_type_name(v.type) +
           " and continuous (only a Real can be; give its variability)");
    initial_and_start(node, type, v);
    if (v.causality == Causality::kIndependent && v.type != BaseType::kReal)
      fail("the independent variable " + quoted(v.name) + " is not a Real");
    return v;
  }

  void declared_type(const pugi::xml_node& type, ScalarVariable& v) {
    const pugi::xml_attribute declared = type.attribute("declaredType");
    // Without declaredType, only an Enumeration fails, because its valid values come from its
    // type.
    if (!declared) {
      if (v.type == BaseType::kEnumeration)
        fail("Enumeration variable " + quoted(v.name) + " has no declaredType");
      return;
    }
    v.declared_type = declared.value();
    const auto it = types_.find(v.declared_type);
    if (it == types_.end())
      fail("variable " + quoted(v.name) + " names the undefined type " + quoted(v.declared_type));
    if (it->second.type != v.type)
      fail("variable " + quoted(v.name) + " is " + base_type_name(v.type) + " but its declared type " +
           quoted(v.declared_type) + " is " + base_type_name(it->second.type));
    // Items are copied so that check_start can test an Enumeration start value against them.
    v.items = it->second.items;
  }

  void initial_and_start(const pugi::xml_node& node, const pugi::xml_node& type, ScalarVariable& v) {
    const std::string name = quoted(v.name);
    const auto allowed = allowed_initials(v.causality, v.variability);
    if (!allowed)
      fail("variable " + name + " combines causality " + causality_name(v.causality) + " with variability " +
           variability_name(v.variability) + ", which is not allowed");
    const pugi::xml_attribute initial = node.attribute("initial");
    // The list starts with kNone only for inputs and for the independent variable, which may not
    // carry initial.
    if (allowed->front() == Initial::kNone) {
      if (initial)
        fail("variable " + name + " has initial=" + quoted(initial.value()) + ", which its causality " +
             causality_name(v.causality) + " does not take");
      v.initial = Initial::kNone;
    } else {
      // Without the attribute, the first allowed value is used: an output that is continuous
      // becomes calculated.
      v.initial = enum_attribute(node, "initial", kInitials, allowed->front());
      // A default always lies in the list, so this fails only for a written value, such as
      // initial="approx" on a fixed parameter; initial.value() is therefore always present here.
      if (std::find(allowed->begin(), allowed->end(), v.initial) == allowed->end())
        fail("variable " + name + " has initial=" + quoted(initial.value()) +
             ", not allowed with causality " + causality_name(v.causality) + " and variability " +
             variability_name(v.variability));
    }
    const pugi::xml_attribute start = type.attribute("start");
    // An input's initial is none, so the causality term is what makes an input need a start value.
    const bool needed =
        v.initial == Initial::kExact || v.initial == Initial::kApprox || v.causality == Causality::kInput;
    // The independent variable may never carry a start, and neither may one whose initial is
    // calculated.
    const bool forbidden = v.initial == Initial::kCalculated || v.causality == Causality::kIndependent;
    if (needed && !start)
      fail("variable " + name + " has no start value, which its causality and initial need");
    if (forbidden && start)
      fail("variable " + name + " has a start value, which its initial (calculated) or causality forbids");
    if (start) {
      v.start = start.value();
      check_start(v);
    }
  }

  static void check_start(const ScalarVariable& v) {
    const std::string& text = *v.start;
    bool valid = true;
    switch (v.type) {
      case BaseType::kReal:
        valid = sim::parse_real(text).has_value();
        break;
      case BaseType::kInteger:
        valid = sim::parse_integer(text).has_value();
        break;
      case BaseType::kBoolean:
        valid = sim::parse_boolean(text).has_value();
        break;
      // A String start accepts any text.
      case BaseType::kString:
        break;
      case BaseType::kEnumeration: {
        const std::optional<std::int32_t> integer = sim::parse_integer(text);
        // The start must be an integer that equals some item value: with items 1 and 2, a start of
        // "3" fails.
        valid = integer && std::any_of(v.items.begin(), v.items.end(),
                                       [&](const EnumerationItem& i) { return i.value == *integer; });
        break;
      }
    }
    if (!valid)
      fail("variable " + quoted(v.name) + " has start " + quoted(text) + ", not a value of its type");
  }

  // The 1-based indices of a list of <Unknown>, each checked.
  std::vector<std::size_t> unknowns(const pugi::xml_node& list) {
    std::vector<std::size_t> indices;
    // Indices are 1-based and bounded by the number of variables already read.
    const long long count = static_cast<long long>(d_.variables.size());
    for (const pugi::xml_node& unknown : items(list, "Unknown")) {
      const std::string text = required(unknown, "index");
      long long index = 0;
      if (!parse_index(text, 1, count, index))
        fail(where(list) + " lists index " + quoted(text) + ", not a variable (1 to " +
             std::to_string(count) + ")");
      std::size_t dependencies = 0;
      if (const pugi::xml_attribute deps = unknown.attribute("dependencies"))
        dependencies = dependency_list(list, deps.value(), count);
      if (const pugi::xml_attribute kinds = unknown.attribute("dependenciesKind")) {
        // Since dependenciesKind must match a dependencies list, this refuses kinds given on their
        // own.
        if (!unknown.attribute("dependencies"))
          fail(where(list) + " index " + text + " has dependenciesKind without dependencies");
        // dependencies="1 3" with dependenciesKind="dependent" fails, since 2 entries are not 1;
        // two empty lists both count 0 and pass.
        if (dependency_kinds(list, kinds.value()) != dependencies)
          fail(where(list) + " index " + text + " has " + "dependenciesKind not as long as its dependencies");
      }
      indices.push_back(static_cast<std::size_t>(index));
    }
    return indices;
  }

  static std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> found;
    std::size_t at = 0;
    // Text that is empty or only whitespace gives no words.
    while ((at = text.find_first_not_of(" \t\r\n", at)) != std::string::npos) {
      // find_first_of returns npos at the last word; min turns that into the text's end.
      const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
      found.push_back(text.substr(at, end - at));
      at = end;
    }
    return found;
  }

  static std::size_t dependency_list(const pugi::xml_node& list, const std::string& text, long long count) {
    long long previous = 0;
    const auto all = words(text);
    for (const std::string& word : all) {
      long long index = 0;
      // Indices must rise strictly: "3 3" and "3 1" both fail, and previous starting at 0 lets any
      // first index of 1 or more through.
      if (!parse_index(word, 1, count, index) || index <= previous)
        fail(where(list) + " dependencies " + quoted(text) + " are not ascending variable indices");
      previous = index;
    }
    return all.size();
  }

  static std::size_t dependency_kinds(const pugi::xml_node& list, const std::string& text) {
    const auto all = words(text);
    for (const std::string& word : all) {
      if (word != "dependent" && word != "constant" && word != "fixed" && word != "tunable" &&
          word != "discrete")
        fail(where(list) + " dependenciesKind " + quoted(word) + " is not a kind of dependency");
    }
    return all.size();
  }

  void model_structure(const pugi::xml_node& structure) {
    check_order(structure, {"Outputs", "Derivatives", "InitialUnknowns"});
    std::vector<std::size_t> outputs;
    if (const pugi::xml_node list = structure.child("Outputs"))
      outputs = unknowns(list);
    // This runs even without an Outputs element, so any output variable then fails as missing.
    check_outputs(outputs);
    std::set<std::size_t> derivatives_and_states;
    if (const pugi::xml_node list = structure.child("Derivatives")) {
      for (const std::size_t index : unknowns(list))
        derivatives_and_states.insert(derivative_and_state(index));
    }
    std::vector<std::size_t> initial;
    if (const pugi::xml_node list = structure.child("InitialUnknowns"))
      initial = unknowns(list);
    check_initial_unknowns(initial, derivatives_and_states);
  }

  void check_outputs(const std::vector<std::size_t>& listed) {
    std::set<std::size_t> seen;
    for (const std::size_t index : listed) {
      // unknowns has already bounded index to 1 through the variable count, so index - 1 is valid.
      const ScalarVariable& v = d_.variables[index - 1];
      if (v.causality != Causality::kOutput)
        fail("<Outputs> lists " + quoted(v.name) + " (index " + std::to_string(index) +
             "), which is not an output");
      if (!seen.insert(index).second)
        fail("<Outputs> lists " + quoted(v.name) + " twice");
    }
    for (std::size_t k = 0; k < d_.variables.size(); ++k) {
      if (d_.variables[k].causality == Causality::kOutput && seen.count(k + 1) == 0)
        fail("the output " + quoted(d_.variables[k].name) + " (index " + std::to_string(k + 1) +
             ") is missing from <Outputs>");
    }
  }

  // A listed derivative's index; its state (the `derivative` attribute) is kept aside.
  std::size_t derivative_and_state(std::size_t index) {
    // Reads from the stored XML node because the derivative attribute is not kept in
    // ScalarVariable; a variable with no Real child fails just below.
    const pugi::xml_node real = variable_nodes_[index - 1].child("Real");
    const pugi::xml_attribute state = real ? real.attribute("derivative") : pugi::xml_attribute();
    if (!state)
      fail("<Derivatives> lists " + quoted(d_.variables[index - 1].name) + ", which is no derivative");
    long long state_index = 0;
    // The state reference must be a variable index from 1 to the number of variables.
    if (!parse_index(state.value(), 1, static_cast<long long>(d_.variables.size()), state_index))
      fail("variable " + quoted(d_.variables[index - 1].name) + " is the derivative of no variable");
    states_.insert(static_cast<std::size_t>(state_index));
    return index;
  }

  void check_initial_unknowns(const std::vector<std::size_t>& listed,
                              std::set<std::size_t> derivatives_and_states) {
    // The set is a copy, so merging states_ into it does not change the caller's set.
    derivatives_and_states.insert(states_.begin(), states_.end());
    std::vector<std::size_t> expected;
    for (std::size_t k = 0; k < d_.variables.size(); ++k) {
      const ScalarVariable& v = d_.variables[k];
      // Expected unknowns are outputs and listed derivatives or states whose initial is approx or
      // calculated, plus every calculated parameter: a state 2 with approx and its derivative 3
      // with calculated both belong.
      const bool computed = v.initial == Initial::kApprox || v.initial == Initial::kCalculated;
      if ((v.causality == Causality::kOutput && computed) || v.causality == Causality::kCalculatedParameter ||
          (derivatives_and_states.count(k + 1) != 0 && computed))
        expected.push_back(k + 1);
    }
    // An exact match is the common case; the checks below only find which rule the list breaks.
    if (listed == expected)
      return;
    // Order is checked first, so a list that holds the right indices in the wrong order fails here
    // rather than as missing or extra.
    for (std::size_t k = 1; k < listed.size(); ++k) {
      if (listed[k] <= listed[k - 1])
        fail("<InitialUnknowns> is not in ascending order of index without repeats");
    }
    for (const std::size_t index : expected) {
      if (std::find(listed.begin(), listed.end(), index) == listed.end())
        fail("<InitialUnknowns> lacks " + quoted(d_.variables[index - 1].name) + " (index " +
             std::to_string(index) + "), which is computed at initialisation");
    }
    for (const std::size_t index : listed) {
      if (std::find(expected.begin(), expected.end(), index) == expected.end())
        fail("<InitialUnknowns> lists " + quoted(d_.variables[index - 1].name) + " (index " +
             std::to_string(index) + "), which is not an initial unknown");
    }
  }

  // The result being built; read moves it out.
  ModelDescription d_;
  std::vector<pugi::xml_node> variable_nodes_;  // in the order of d_.variables
  // Simple types by name, filled by type_definitions and read by declared_type.
  std::map<std::string, SimpleType> types_;
  std::set<std::string> units_;
  std::set<std::string> display_units_;
  // Variable indices named by the derivative attribute of listed derivatives.
  std::set<std::size_t> states_;
};

}  // namespace

const char* base_type_name(BaseType type) {
  switch (type) {
    case BaseType::kReal:
      return "Real";
    case BaseType::kInteger:
      return "Integer";
    case BaseType::kBoolean:
      return "Boolean";
    case BaseType::kString:
      return "String";
    case BaseType::kEnumeration:
      return "Enumeration";
  }
  // Returned only for a type outside the enumeration.
  return "?";
}

const char* causality_name(Causality causality) {
  for (const auto& [text, value] : kCausalities) {
    if (value == causality)
      return text;
  }
  return "?";
}

// Returns the description on success and leaves error untouched; otherwise sets error and returns
// nullopt.
std::optional<ModelDescription> read_model_description(std::string_view xml, std::string& error) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    error = "modelDescription.xml is not well-formed XML: " + std::string(parsed.description()) +
            " at byte " + std::to_string(parsed.offset);
    return std::nullopt;
  }
  try {
    return Reader().read(document.document_element());
  } catch (const Invalid& invalid) {
    error = "modelDescription.xml: " + invalid.message;
    return std::nullopt;
  }
}

}  // namespace harrow::sim::fmi
