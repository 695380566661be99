#include "description_checker.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace harrow::test {

namespace {

using Violations = std::vector<std::string>;

pugi::xml_node root(const pugi::xml_document& d) { return d.child("fmiModelDescription"); }

std::vector<pugi::xml_node> variables(const pugi::xml_document& d) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node v : root(d).child("ModelVariables").children("ScalarVariable"))
    out.push_back(v);
  return out;
}

// The type element of a variable: its first element child that is not Annotations.
pugi::xml_node typeOf(pugi::xml_node variable) {
  for (pugi::xml_node child : variable.children()) {
    if (child.type() == pugi::node_element && std::strcmp(child.name(), "Annotations") != 0)
      return child;
  }
  return {};
}

std::string nameOf(pugi::xml_node variable) { return variable.attribute("name").as_string("(no name)"); }

std::string causalityOf(pugi::xml_node v) { return v.attribute("causality").as_string("local"); }
std::string variabilityOf(pugi::xml_node v) { return v.attribute("variability").as_string("continuous"); }

std::optional<long long> integerOf(const char* text) {
  if (text == nullptr || *text == '\0')
    return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0')
    return std::nullopt;
  return value;
}

std::vector<long long> indexList(const char* text, bool& wellFormed) {
  std::vector<long long> out;
  std::istringstream in(text);
  std::string word;
  wellFormed = true;
  while (in >> word) {
    const auto value = integerOf(word.c_str());
    if (!value)
      wellFormed = false;
    else
      out.push_back(*value);
  }
  return out;
}

// Allowed values of `initial` per variability and causality, the default first; an empty list
// where `initial` must be absent. Combinations not listed are forbidden.
struct Combination {
  const char* variability;
  const char* causality;
  std::vector<std::string> initials;
};
const std::vector<Combination>& combinations() {
  static const std::vector<Combination> table = {
      {"constant", "output", {"exact"}},
      {"constant", "local", {"exact"}},
      {"fixed", "parameter", {"exact"}},
      {"tunable", "parameter", {"exact"}},
      {"fixed", "calculatedParameter", {"calculated", "approx"}},
      {"tunable", "calculatedParameter", {"calculated", "approx"}},
      {"fixed", "local", {"calculated", "approx"}},
      {"tunable", "local", {"calculated", "approx"}},
      {"discrete", "input", {}},
      {"continuous", "input", {}},
      {"discrete", "output", {"calculated", "exact", "approx"}},
      {"continuous", "output", {"calculated", "exact", "approx"}},
      {"discrete", "local", {"calculated", "exact", "approx"}},
      {"continuous", "local", {"calculated", "exact", "approx"}},
      {"continuous", "independent", {}},
  };
  return table;
}

const Combination* combinationOf(pugi::xml_node v) {
  const std::string variability = variabilityOf(v);
  const std::string causality = causalityOf(v);
  for (const Combination& c : combinations()) {
    if (variability == c.variability && causality == c.causality)
      return &c;
  }
  return nullptr;
}

// The effective initial: the attribute or the combination's default; empty when none applies.
std::string initialOf(pugi::xml_node v) {
  if (pugi::xml_attribute a = v.attribute("initial"))
    return a.as_string();
  const Combination* c = combinationOf(v);
  return c != nullptr && !c->initials.empty() ? c->initials.front() : "";
}

// ---- Rules ----------------------------------------------------------------------------------

Violations rootAttributes(const pugi::xml_document& d) {
  Violations out;
  const pugi::xml_node r = root(d);
  if (!r)
    return {"no fmiModelDescription element"};
  if (std::string(r.attribute("fmiVersion").as_string()) != "2.0")
    out.push_back("fmiVersion is not \"2.0\"");
  for (const char* required : {"modelName", "guid"}) {
    if (*r.attribute(required).as_string() == '\0')
      out.push_back(std::string(required) + " is missing or empty");
  }
  const std::string convention = r.attribute("variableNamingConvention").as_string("flat");
  if (convention != "flat" && convention != "structured")
    out.push_back("variableNamingConvention is " + convention);
  return out;
}

Violations elementOrder(const pugi::xml_document& d) {
  static const std::vector<std::string> order = {"ModelExchange",     "CoSimulation",   "UnitDefinitions",
                                                 "TypeDefinitions",   "LogCategories",  "DefaultExperiment",
                                                 "VendorAnnotations", "ModelVariables", "ModelStructure"};
  Violations out;
  std::size_t at = 0;
  std::set<std::string> seen;
  for (pugi::xml_node child : root(d).children()) {
    if (child.type() != pugi::node_element)
      continue;
    const auto it = std::find(order.begin(), order.end(), child.name());
    if (it == order.end()) {
      out.push_back(std::string("unknown element ") + child.name());
      continue;
    }
    const std::size_t position = static_cast<std::size_t>(it - order.begin());
    if (position < at || !seen.insert(child.name()).second)
      out.push_back(std::string(child.name()) + " is out of order or repeated");
    at = position;
  }
  for (const char* required : {"ModelVariables", "ModelStructure"}) {
    if (seen.count(required) == 0)
      out.push_back(std::string(required) + " is missing");
  }
  for (const char* list : {"UnitDefinitions", "TypeDefinitions", "LogCategories", "ModelVariables"}) {
    const pugi::xml_node node = root(d).child(list);
    if (node && !node.first_child())
      out.push_back(std::string(list) + " is present but empty");
  }
  return out;
}

Violations coSimulation(const pugi::xml_document& d) {
  Violations out;
  const pugi::xml_node cs = root(d).child("CoSimulation");
  if (!cs)
    return {"no CoSimulation element"};
  const std::string id = cs.attribute("modelIdentifier").as_string();
  const bool identifier = !id.empty() && (std::isalpha(static_cast<unsigned char>(id[0])) || id[0] == '_') &&
                          std::all_of(id.begin(), id.end(), [](char c) {
                            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                          });
  if (!identifier)
    out.push_back("modelIdentifier \"" + id + "\" is not a C identifier");
  if (cs.attribute("canSerializeFMUstate").as_bool() && !cs.attribute("canGetAndSetFMUstate").as_bool())
    out.push_back("canSerializeFMUstate without canGetAndSetFMUstate");
  if (pugi::xml_node e = root(d).child("DefaultExperiment")) {
    if (e.attribute("stepSize") && !(e.attribute("stepSize").as_double() > 0.0))
      out.push_back("DefaultExperiment stepSize is not above 0");
  }
  return out;
}

Violations uniqueNames(const pugi::xml_document& d) {
  Violations out;
  std::set<std::string> names;
  for (pugi::xml_node v : variables(d)) {
    const std::string name = v.attribute("name").as_string();
    if (name.empty() || name.find_first_of("\r\n\t") != std::string::npos)
      out.push_back("variable name \"" + name + "\" is empty or has a line break or tab");
    if (!names.insert(name).second)
      out.push_back("variable name \"" + name + "\" is used twice");
  }
  std::set<std::string> types;
  for (pugi::xml_node t : root(d).child("TypeDefinitions").children("SimpleType")) {
    const std::string name = t.attribute("name").as_string();
    if (!types.insert(name).second || names.count(name) != 0)
      out.push_back("type name \"" + name + "\" is used twice or is a variable's name");
  }
  return out;
}

Violations combinationsAllowed(const pugi::xml_document& d) {
  Violations out;
  for (pugi::xml_node v : variables(d)) {
    const Combination* c = combinationOf(v);
    if (c == nullptr) {
      out.push_back(nameOf(v) + ": causality " + causalityOf(v) + " with variability " + variabilityOf(v) +
                    " is not allowed");
      continue;
    }
    if (pugi::xml_attribute initial = v.attribute("initial")) {
      if (std::find(c->initials.begin(), c->initials.end(), initial.as_string()) == c->initials.end())
        out.push_back(nameOf(v) + ": initial " + initial.as_string() + " is not allowed here");
    }
  }
  return out;
}

Violations onlyRealContinuous(const pugi::xml_document& d) {
  Violations out;
  for (pugi::xml_node v : variables(d)) {
    const pugi::xml_node type = typeOf(v);
    if (!type) {
      out.push_back(nameOf(v) + " has no type element");
      continue;
    }
    if (std::strcmp(type.name(), "Real") != 0 && variabilityOf(v) == "continuous")
      out.push_back(nameOf(v) + ": a " + type.name() + " variable cannot be continuous");
  }
  return out;
}

Violations startValues(const pugi::xml_document& d) {
  Violations out;
  for (pugi::xml_node v : variables(d)) {
    const bool hasStart = static_cast<bool>(typeOf(v).attribute("start"));
    const std::string initial = initialOf(v);
    const std::string causality = causalityOf(v);
    const bool required = initial == "exact" || initial == "approx" || causality == "input";
    const bool forbidden = initial == "calculated" || causality == "independent";
    if (required && !hasStart)
      out.push_back(nameOf(v) + ": needs a start value");
    if (forbidden && hasStart)
      out.push_back(nameOf(v) + ": must not have a start value");
  }
  return out;
}

Violations declaredTypes(const pugi::xml_document& d) {
  Violations out;
  std::map<std::string, pugi::xml_node> types;
  for (pugi::xml_node t : root(d).child("TypeDefinitions").children("SimpleType"))
    types[t.attribute("name").as_string()] = t;
  for (const auto& [name, t] : types) {
    std::set<long long> values;
    for (pugi::xml_node item : t.child("Enumeration").children("Item")) {
      const auto value = integerOf(item.attribute("value").as_string(nullptr));
      if (!value || !values.insert(*value).second || *item.attribute("name").as_string() == '\0')
        out.push_back("enumeration " + name + ": an item without a name or with a missing or repeated value");
    }
  }
  for (pugi::xml_node v : variables(d)) {
    const pugi::xml_node type = typeOf(v);
    const char* declared = type.attribute("declaredType").as_string(nullptr);
    if (std::strcmp(type.name(), "Enumeration") == 0 && declared == nullptr) {
      out.push_back(nameOf(v) + ": an Enumeration needs a declaredType");
      continue;
    }
    if (declared == nullptr)
      continue;
    const auto it = types.find(declared);
    if (it == types.end() || !it->second.child(type.name())) {
      out.push_back(nameOf(v) + ": declaredType " + declared + " is not a " + type.name() + " type");
      continue;
    }
    if (std::strcmp(type.name(), "Enumeration") == 0 && type.attribute("start")) {
      const auto start = integerOf(type.attribute("start").as_string());
      bool item = false;
      for (pugi::xml_node i : it->second.child("Enumeration").children("Item"))
        item = item || (start && integerOf(i.attribute("value").as_string()) == start);
      if (!item)
        out.push_back(nameOf(v) + ": start is not an item of " + declared);
    }
  }
  return out;
}

Violations unitsDefined(const pugi::xml_document& d) {
  Violations out;
  std::set<std::string> units;
  for (pugi::xml_node u : root(d).child("UnitDefinitions").children("Unit")) {
    if (!units.insert(u.attribute("name").as_string()).second)
      out.push_back(std::string("unit ") + u.attribute("name").as_string() + " is defined twice");
  }
  for (pugi::xml_node v : variables(d)) {
    const char* unit = typeOf(v).attribute("unit").as_string(nullptr);
    if (unit != nullptr && units.count(unit) == 0)
      out.push_back(nameOf(v) + ": unit " + unit + " is not defined");
  }
  return out;
}

// Integer and Enumeration share one space of value references.
Violations valueReferencesUnique(const pugi::xml_document& d) {
  Violations out;
  std::map<std::string, std::set<long long>> spaces;
  for (pugi::xml_node v : variables(d)) {
    const auto reference = integerOf(v.attribute("valueReference").as_string(nullptr));
    if (!reference || *reference < 0 || *reference > 0xFFFFFFFFLL) {
      out.push_back(nameOf(v) + ": valueReference is not an unsigned int");
      continue;
    }
    std::string space = typeOf(v).name();
    if (space == "Enumeration")
      space = "Integer";
    if (!spaces[space].insert(*reference).second)
      out.push_back(nameOf(v) + ": value reference " + std::to_string(*reference) + " is used twice among " +
                    space);
  }
  return out;
}

// An Unknown list: indices in range, dependencies ascending and in range, dependenciesKind as
// long as dependencies. Returns the indices in order.
std::vector<long long> unknowns(pugi::xml_node list, const char* listName, std::size_t count,
                                Violations& out) {
  std::vector<long long> indices;
  for (pugi::xml_node u : list.children("Unknown")) {
    const auto index = integerOf(u.attribute("index").as_string(nullptr));
    if (!index || *index < 1 || static_cast<std::size_t>(*index) > count) {
      out.push_back(std::string(listName) + ": index " + u.attribute("index").as_string() + " is not 1.." +
                    std::to_string(count));
      continue;
    }
    indices.push_back(*index);
    if (!u.attribute("dependencies"))
      continue;
    bool wellFormed = true;
    const auto dependencies = indexList(u.attribute("dependencies").as_string(), wellFormed);
    if (!wellFormed || !std::is_sorted(dependencies.begin(), dependencies.end()) ||
        std::adjacent_find(dependencies.begin(), dependencies.end()) != dependencies.end() ||
        std::any_of(dependencies.begin(), dependencies.end(),
                    [count](long long i) { return i < 1 || static_cast<std::size_t>(i) > count; })) {
      out.push_back(std::string(listName) + ": dependencies of " + std::to_string(*index) +
                    " are not ascending indices in range");
    }
    if (u.attribute("dependenciesKind")) {
      std::istringstream kinds(u.attribute("dependenciesKind").as_string());
      std::size_t n = 0;
      for (std::string word; kinds >> word;)
        ++n;
      if (n != dependencies.size())
        out.push_back(std::string(listName) + ": dependenciesKind of " + std::to_string(*index) +
                      " is not as long as its dependencies");
    }
  }
  return indices;
}

Violations outputsListed(const pugi::xml_document& d) {
  Violations out;
  const auto vars = variables(d);
  std::vector<long long> expected;
  for (std::size_t i = 0; i < vars.size(); ++i) {
    if (causalityOf(vars[i]) == "output")
      expected.push_back(static_cast<long long>(i + 1));
  }
  const pugi::xml_node structure = root(d).child("ModelStructure");
  auto listed = unknowns(structure.child("Outputs"), "Outputs", vars.size(), out);
  if (!expected.empty() && !structure.child("Outputs"))
    out.push_back("ModelStructure has no Outputs");
  std::vector<long long> sorted = listed;
  std::sort(sorted.begin(), sorted.end());
  if (sorted != expected)
    out.push_back("Outputs does not list every output exactly once, and nothing else");
  return out;
}

Violations initialUnknownsListed(const pugi::xml_document& d) {
  Violations out;
  const auto vars = variables(d);
  std::vector<long long> expected;
  for (std::size_t i = 0; i < vars.size(); ++i) {
    const std::string causality = causalityOf(vars[i]);
    const std::string initial = initialOf(vars[i]);
    if ((causality == "output" && (initial == "approx" || initial == "calculated")) ||
        causality == "calculatedParameter")
      expected.push_back(static_cast<long long>(i + 1));
  }
  const auto listed =
      unknowns(root(d).child("ModelStructure").child("InitialUnknowns"), "InitialUnknowns", vars.size(), out);
  if (listed != expected)
    out.push_back(
        "InitialUnknowns is not exactly the outputs with initial approx or calculated and the "
        "calculated parameters, ascending");
  return out;
}

Violations logCategories(const pugi::xml_document& d) {
  Violations out;
  std::set<std::string> names;
  for (pugi::xml_node c : root(d).child("LogCategories").children("Category")) {
    if (!names.insert(c.attribute("name").as_string()).second)
      out.push_back(std::string("log category ") + c.attribute("name").as_string() + " is defined twice");
  }
  return out;
}

}  // namespace

const std::vector<DescriptionRule>& descriptionRules() {
  static const std::vector<DescriptionRule> rules = {
      {"root attributes", rootAttributes},
      {"element order", elementOrder},
      {"co-simulation", coSimulation},
      {"unique names", uniqueNames},
      {"causality, variability and initial", combinationsAllowed},
      {"only Real is continuous", onlyRealContinuous},
      {"start values", startValues},
      {"declared types", declaredTypes},
      {"units defined", unitsDefined},
      {"value references unique per base type", valueReferencesUnique},
      {"outputs listed", outputsListed},
      {"initial unknowns", initialUnknownsListed},
      {"log categories", logCategories},
  };
  return rules;
}

std::vector<std::string> checkDescription(const pugi::xml_document& description) {
  std::vector<std::string> all;
  for (const DescriptionRule& rule : descriptionRules()) {
    for (const std::string& v : rule.check(description))
      all.push_back(std::string(rule.name) + ": " + v);
  }
  return all;
}

}  // namespace harrow::test
