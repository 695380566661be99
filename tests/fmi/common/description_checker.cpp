/*
 * Checks an FMI 2.0 model description, parsed with pugixml, against a fixed list of rules and
 * returns one readable message per violation. Each rule is a function from the document to its
 * violations. description_rules pairs each rule with a name, and check_description runs them all
 * in that order, prefixing every message with its rule's name. The helpers apply the attribute
 * defaults (causality local, variability continuous, initial from the combination table), so every
 * rule judges a variable the same way. Variables are numbered from 1 in document order, the
 * numbering that ModelStructure's index attributes are checked against. No rule stops the others,
 * so one problem in a description can be reported by several rules.
 */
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

// A null node when the root is missing; pugixml's lookups on a null node give null nodes and empty
// ranges, so the later rules see no children instead of failing.
pugi::xml_node root(const pugi::xml_document& d) { return d.child("fmiModelDescription"); }

std::vector<pugi::xml_node> variables(const pugi::xml_document& d) {
  std::vector<pugi::xml_node> out;
  // Kept in document order: position i holds the variable whose index is i + 1.
  for (pugi::xml_node v : root(d).child("ModelVariables").children("ScalarVariable"))
    out.push_back(v);
  return out;
}

// The type element of a variable: its first element child that is not Annotations.
pugi::xml_node type_of(pugi::xml_node variable) {
  // Skips non-element children; returns a null node when the variable has no such element.
  for (pugi::xml_node child : variable.children()) {
    if (child.type() == pugi::node_element && std::strcmp(child.name(), "Annotations") != 0)
      return child;
  }
  return {};
}

// The fallback only labels messages.
std::string name_of(pugi::xml_node variable) { return variable.attribute("name").as_string("(no name)"); }

// The values taken when the attribute is absent.
std::string causality_of(pugi::xml_node v) { return v.attribute("causality").as_string("local"); }
std::string variability_of(pugi::xml_node v) { return v.attribute("variability").as_string("continuous"); }

// Accepts a whole base-10 integer only: null, an empty string, trailing characters or a value
// outside the long long range (errno set) give nothing, so "12a" fails while "12" reads as 12.
std::optional<long long> integer_of(const char* text) {
  if (text == nullptr || *text == '\0')
    return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0')
    return std::nullopt;
  return value;
}

// Reads whitespace-separated integers; a word that does not parse clears well_formed and is left
// out, so "1 x 3" gives {1, 3} with well_formed false.
std::vector<long long> index_list(const char* text, bool& well_formed) {
  std::vector<long long> out;
  std::istringstream in(text);
  std::string word;
  well_formed = true;
  while (in >> word) {
    const auto value = integer_of(word.c_str());
    if (!value)
      well_formed = false;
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
  // Built once; the first initial in each row is the default that initial_of returns.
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

// Null when the pair is not in the table, a case that combinations_allowed reports.
const Combination* combination_of(pugi::xml_node v) {
  const std::string variability = variability_of(v);
  const std::string causality = causality_of(v);
  for (const Combination& c : combinations()) {
    if (variability == c.variability && causality == c.causality)
      return &c;
  }
  return nullptr;
}

// The effective initial: the attribute or the combination's default; empty when none applies.
std::string initial_of(pugi::xml_node v) {
  // An explicit initial is returned even where the table forbids it, since combinations_allowed
  // reports that. Example: a continuous output without the attribute gets calculated.
  if (pugi::xml_attribute a = v.attribute("initial"))
    return a.as_string();
  const Combination* c = combination_of(v);
  return c != nullptr && !c->initials.empty() ? c->initials.front() : "";
}

// ---- Rules ----------------------------------------------------------------------------------

Violations root_attributes(const pugi::xml_document& d) {
  // Without the root none of this rule's checks applies, so it returns that one message.
  Violations out;
  const pugi::xml_node r = root(d);
  if (!r)
    return {"no fmiModelDescription element"};
  // A string comparison: only "2.0" passes, not another spelling of the same number.
  if (std::string(r.attribute("fmiVersion").as_string()) != "2.0")
    out.push_back("fmiVersion is not \"2.0\"");
  for (const char* required : {"modelName", "guid"}) {
    // as_string gives an empty string for a missing attribute, so missing and empty are one case.
    if (*r.attribute(required).as_string() == '\0')
      out.push_back(std::string(required) + " is missing or empty");
  }
  const std::string convention = r.attribute("variableNamingConvention").as_string("flat");
  if (convention != "flat" && convention != "structured")
    out.push_back("variableNamingConvention is " + convention);
  return out;
}

Violations element_order(const pugi::xml_document& d) {
  static const std::vector<std::string> order = {"ModelExchange",     "CoSimulation",   "UnitDefinitions",
                                                 "TypeDefinitions",   "LogCategories",  "DefaultExperiment",
                                                 "VendorAnnotations", "ModelVariables", "ModelStructure"};
  Violations out;
  // at holds the position of the last known element. An element earlier in the list, or one seen
  // before, is reported, and at still moves to it. Example: ModelVariables followed by
  // CoSimulation reports CoSimulation. Unknown elements are reported and leave at unchanged.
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
    // first_child counts any node the parser kept, not only elements.
    if (node && !node.first_child())
      out.push_back(std::string(list) + " is present but empty");
  }
  return out;
}

Violations co_simulation(const pugi::xml_document& d) {
  Violations out;
  const pugi::xml_node cs = root(d).child("CoSimulation");
  // Without the element the rule ends with this one message.
  if (!cs)
    return {"no CoSimulation element"};
  const std::string id = cs.attribute("modelIdentifier").as_string();
  // A C identifier: a letter or underscore first, then letters, digits and underscores, so
  // "2panel" and "" fail. The casts keep negative chars away from the ctype functions.
  const bool identifier = !id.empty() && (std::isalpha(static_cast<unsigned char>(id[0])) || id[0] == '_') &&
                          std::all_of(id.begin(), id.end(), [](char c) {
                            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                          });
  if (!identifier)
    out.push_back("modelIdentifier \"" + id + "\" is not a C identifier");
  // as_bool is false for a missing attribute, so only an explicit true for serialisation is
  // checked.
  if (cs.attribute("canSerializeFMUstate").as_bool() && !cs.attribute("canGetAndSetFMUstate").as_bool())
    out.push_back("canSerializeFMUstate without canGetAndSetFMUstate");
  if (pugi::xml_node e = root(d).child("DefaultExperiment")) {
    // Checked only when present; text that does not parse reads as 0 and is reported, as is NaN,
    // for which the comparison is false.
    if (e.attribute("stepSize") && !(e.attribute("stepSize").as_double() > 0.0))
      out.push_back("DefaultExperiment stepSize is not above 0");
  }
  return out;
}

Violations unique_names(const pugi::xml_document& d) {
  Violations out;
  std::set<std::string> names;
  for (pugi::xml_node v : variables(d)) {
    const std::string name = v.attribute("name").as_string();
    // Empty names are also entered in the set, so two empty names give both messages.
    if (name.empty() || name.find_first_of("\r\n\t") != std::string::npos)
      out.push_back("variable name \"" + name + "\" is empty or has a line break or tab");
    if (!names.insert(name).second)
      out.push_back("variable name \"" + name + "\" is used twice");
  }
  std::set<std::string> types;
  for (pugi::xml_node t : root(d).child("TypeDefinitions").children("SimpleType")) {
    const std::string name = t.attribute("name").as_string();
    // A type name may not repeat another type's name or equal a variable's name.
    if (!types.insert(name).second || names.count(name) != 0)
      out.push_back("type name \"" + name + "\" is used twice or is a variable's name");
  }
  return out;
}

Violations combinations_allowed(const pugi::xml_document& d) {
  Violations out;
  for (pugi::xml_node v : variables(d)) {
    const Combination* c = combination_of(v);
    // A forbidden pair skips the initial check, because there is no list to check against.
    if (c == nullptr) {
      out.push_back(name_of(v) + ": causality " + causality_of(v) + " with variability " + variability_of(v) +
                    " is not allowed");
      continue;
    }
    if (pugi::xml_attribute initial = v.attribute("initial")) {
      // For inputs and the independent variable the list is empty, so any initial attribute on
      // them is reported.
      if (std::find(c->initials.begin(), c->initials.end(), initial.as_string()) == c->initials.end())
        out.push_back(name_of(v) + ": initial " + initial.as_string() + " is not allowed here");
    }
  }
  return out;
}

Violations only_real_continuous(const pugi::xml_document& d) {
  Violations out;
  for (pugi::xml_node v : variables(d)) {
    const pugi::xml_node type = type_of(v);
    if (!type) {
      out.push_back(name_of(v) + " has no type element");
      continue;
    }
    // Only the element name is compared, so a variable of any non-Real type is reported, including
    // one that is continuous only by default.
    if (std::strcmp(type.name(), "Real") != 0 && variability_of(v) == "continuous")
      out.push_back(name_of(v) + ": a " + type.name() + " variable cannot be continuous");
  }
  return out;
}

Violations start_values(const pugi::xml_document& d) {
  Violations out;
  for (pugi::xml_node v : variables(d)) {
    // The start attribute sits on the type element; a missing type element reads as no start.
    const bool has_start = static_cast<bool>(type_of(v).attribute("start"));
    const std::string initial = initial_of(v);
    const std::string causality = causality_of(v);
    // The effective initial is used, so defaults count. A continuous output without initial
    // defaults to calculated and must not have a start. An input has no initial but still needs a
    // start.
    const bool required = initial == "exact" || initial == "approx" || causality == "input";
    const bool forbidden = initial == "calculated" || causality == "independent";
    if (required && !has_start)
      out.push_back(name_of(v) + ": needs a start value");
    if (forbidden && has_start)
      out.push_back(name_of(v) + ": must not have a start value");
  }
  return out;
}

Violations declared_types(const pugi::xml_document& d) {
  Violations out;
  std::map<std::string, pugi::xml_node> types;
  // Keyed by name, so a repeated type name keeps the last one; unique_names reports the repeat.
  for (pugi::xml_node t : root(d).child("TypeDefinitions").children("SimpleType"))
    types[t.attribute("name").as_string()] = t;
  for (const auto& [name, t] : types) {
    std::set<long long> values;
    for (pugi::xml_node item : t.child("Enumeration").children("Item")) {
      const auto value = integer_of(item.attribute("value").as_string(nullptr));
      // Each item needs a non-empty name and an integer value that no earlier item of the same
      // type used.
      if (!value || !values.insert(*value).second || *item.attribute("name").as_string() == '\0')
        out.push_back("enumeration " + name + ": an item without a name or with a missing or repeated value");
    }
  }
  for (pugi::xml_node v : variables(d)) {
    const pugi::xml_node type = type_of(v);
    // Null when absent, because as_string then returns the default it was given.
    const char* declared = type.attribute("declaredType").as_string(nullptr);
    if (std::strcmp(type.name(), "Enumeration") == 0 && declared == nullptr) {
      out.push_back(name_of(v) + ": an Enumeration needs a declaredType");
      continue;
    }
    if (declared == nullptr)
      continue;
    const auto it = types.find(declared);
    // The SimpleType must hold an element named like the variable's type: a Real variable needs a
    // SimpleType with a Real child.
    if (it == types.end() || !it->second.child(type.name())) {
      out.push_back(name_of(v) + ": declaredType " + declared + " is not a " + type.name() + " type");
      continue;
    }
    // An Enumeration start must equal one item's value; a start that does not parse matches no
    // item and is reported.
    if (std::strcmp(type.name(), "Enumeration") == 0 && type.attribute("start")) {
      const auto start = integer_of(type.attribute("start").as_string());
      bool item = false;
      for (pugi::xml_node i : it->second.child("Enumeration").children("Item"))
        item = item || (start && integer_of(i.attribute("value").as_string()) == start);
      if (!item)
        out.push_back(name_of(v) + ": start is not an item of " + declared);
    }
  }
  return out;
}

Violations units_defined(const pugi::xml_document& d) {
  Violations out;
  std::set<std::string> units;
  for (pugi::xml_node u : root(d).child("UnitDefinitions").children("Unit")) {
    // Only the repeat is reported; the set keeps one entry per name.
    if (!units.insert(u.attribute("name").as_string()).second)
      out.push_back(std::string("unit ") + u.attribute("name").as_string() + " is defined twice");
  }
  for (pugi::xml_node v : variables(d)) {
    const char* unit = type_of(v).attribute("unit").as_string(nullptr);
    // Variables without a unit attribute are skipped.
    if (unit != nullptr && units.count(unit) == 0)
      out.push_back(name_of(v) + ": unit " + unit + " is not defined");
  }
  return out;
}

// Integer and Enumeration share one space of value references.
Violations value_references_unique(const pugi::xml_document& d) {
  Violations out;
  std::map<std::string, std::set<long long>> spaces;
  for (pugi::xml_node v : variables(d)) {
    const auto reference = integer_of(v.attribute("valueReference").as_string(nullptr));
    // A value reference must fit an unsigned 32-bit integer, 0 to 0xFFFFFFFF.
    if (!reference || *reference < 0 || *reference > 0xFFFFFFFFLL) {
      out.push_back(name_of(v) + ": valueReference is not an unsigned int");
      continue;
    }
    // Each base type has its own space, so Real 1 and Integer 1 may both exist, while Integer 5
    // and Enumeration 5 clash. A variable without a type element uses the empty name as its space.
    std::string space = type_of(v).name();
    if (space == "Enumeration")
      space = "Integer";
    if (!spaces[space].insert(*reference).second)
      out.push_back(name_of(v) + ": value reference " + std::to_string(*reference) + " is used twice among " +
                    space);
  }
  return out;
}

// An Unknown list: indices in range, dependencies ascending and in range, dependenciesKind as
// long as dependencies. Returns the indices in order.
std::vector<long long> unknowns(pugi::xml_node list, const char* list_name, std::size_t count,
                                Violations& out) {
  std::vector<long long> indices;
  for (pugi::xml_node u : list.children("Unknown")) {
    const auto index = integer_of(u.attribute("index").as_string(nullptr));
    // Indices count from 1 in variable order; a bad index is reported and left out of the returned
    // list.
    if (!index || *index < 1 || static_cast<std::size_t>(*index) > count) {
      out.push_back(std::string(list_name) + ": index " + u.attribute("index").as_string() + " is not 1.." +
                    std::to_string(count));
      continue;
    }
    indices.push_back(*index);
    if (!u.attribute("dependencies"))
      continue;
    bool well_formed = true;
    const auto dependencies = index_list(u.attribute("dependencies").as_string(), well_formed);
    // Dependencies must be strictly ascending, sorted with no equal neighbours, so "3 1" and "1 1"
    // both fail; an empty attribute passes.
    if (!well_formed || !std::is_sorted(dependencies.begin(), dependencies.end()) ||
        std::adjacent_find(dependencies.begin(), dependencies.end()) != dependencies.end() ||
        std::any_of(dependencies.begin(), dependencies.end(),
                    [count](long long i) { return i < 1 || static_cast<std::size_t>(i) > count; })) {
      out.push_back(std::string(list_name) + ": dependencies of " + std::to_string(*index) +
                    " are not ascending indices in range");
    }
    if (u.attribute("dependenciesKind")) {
      std::istringstream kinds(u.attribute("dependenciesKind").as_string());
      std::size_t n = 0;
      // The kinds are counted as words and compared with the dependencies that parsed, so a
      // malformed dependency word also shows up as a length mismatch.
      for (std::string word; kinds >> word;)
        ++n;
      if (n != dependencies.size())
        out.push_back(std::string(list_name) + ": dependenciesKind of " + std::to_string(*index) +
                      " is not as long as its dependencies");
    }
  }
  return indices;
}

Violations outputs_listed(const pugi::xml_document& d) {
  Violations out;
  const auto vars = variables(d);
  std::vector<long long> expected;
  // The expected list: the 1-based indices of the outputs, ascending.
  for (std::size_t i = 0; i < vars.size(); ++i) {
    if (causality_of(vars[i]) == "output")
      expected.push_back(static_cast<long long>(i + 1));
  }
  const pugi::xml_node structure = root(d).child("ModelStructure");
  // A missing Outputs element reads as an empty list, so a description that has outputs gets both
  // messages.
  auto listed = unknowns(structure.child("Outputs"), "Outputs", vars.size(), out);
  if (!expected.empty() && !structure.child("Outputs"))
    out.push_back("ModelStructure has no Outputs");
  std::vector<long long> sorted = listed;
  // Sorted first, so Outputs may list its entries in any order, but a repeated or extra index
  // still breaks the equality.
  std::sort(sorted.begin(), sorted.end());
  if (sorted != expected)
    out.push_back("Outputs does not list every output exactly once, and nothing else");
  return out;
}

Violations initial_unknowns_listed(const pugi::xml_document& d) {
  Violations out;
  const auto vars = variables(d);
  std::vector<long long> expected;
  for (std::size_t i = 0; i < vars.size(); ++i) {
    const std::string causality = causality_of(vars[i]);
    const std::string initial = initial_of(vars[i]);
    // Example: an output with the default initial calculated, then a parameter, then a calculated
    // parameter give {1, 3}.
    if ((causality == "output" && (initial == "approx" || initial == "calculated")) ||
        causality == "calculatedParameter")
      expected.push_back(static_cast<long long>(i + 1));
  }
  const auto listed =
      unknowns(root(d).child("ModelStructure").child("InitialUnknowns"), "InitialUnknowns", vars.size(), out);
  // Compared without sorting, so the list must be ascending as well as complete.
  if (listed != expected)
    out.push_back(
        "InitialUnknowns is not exactly the outputs with initial approx or calculated and the "
        "calculated parameters, ascending");
  return out;
}

Violations log_categories(const pugi::xml_document& d) {
  Violations out;
  std::set<std::string> names;
  for (pugi::xml_node c : root(d).child("LogCategories").children("Category")) {
    // Only repeated names are checked.
    if (!names.insert(c.attribute("name").as_string()).second)
      out.push_back(std::string("log category ") + c.attribute("name").as_string() + " is defined twice");
  }
  return out;
}

}  // namespace

const std::vector<DescriptionRule>& description_rules() {
  // This order is the order of the messages that check_description returns.
  static const std::vector<DescriptionRule> rules = {
      {"root attributes", root_attributes},
      {"element order", element_order},
      {"co-simulation", co_simulation},
      {"unique names", unique_names},
      {"causality, variability and initial", combinations_allowed},
      {"only Real is continuous", only_real_continuous},
      {"start values", start_values},
      {"declared types", declared_types},
      {"units defined", units_defined},
      {"value references unique per base type", value_references_unique},
      {"outputs listed", outputs_listed},
      {"initial unknowns", initial_unknowns_listed},
      {"log categories", log_categories},
  };
  return rules;
}

std::vector<std::string> check_description(const pugi::xml_document& description) {
  std::vector<std::string> all;
  for (const DescriptionRule& rule : description_rules()) {
    // Each message is prefixed with its rule's name, as in "unique names: variable name "x" is
    // used twice"; an empty result means every rule passed.
    for (const std::string& v : rule.check(description))
      all.push_back(std::string(rule.name) + ": " + v);
  }
  return all;
}

}  // namespace harrow::test
