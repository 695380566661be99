// The modelDescription.xml of each FMU against the rules of FMI 2.0 and against what the model's
// own tools show; and each rule of the checker against a description broken on purpose, so that
// a checker that cannot fail would show.

#include "description_checker.h"
#include "fmu_cases.h"
#include "fmu_files.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace harrow::test {
namespace {

namespace fs = std::filesystem;

// The output of a shell command, which is ended after a minute (status 124) if it hangs.
std::string output(const std::string& command) {
  // Empty when the pipe cannot be opened; the exit status from pclose is dropped, so a timed-out
  // command shows only as short output.
  std::string text;
  // The command text goes to the shell as given, so callers quote paths themselves.
  FILE* pipe = popen(("timeout 60 " + command).c_str(), "r");
  if (pipe == nullptr)
    return text;
  char buffer[4096];
  std::size_t got;
  // Reads to end of file, so the result holds everything the command printed on standard output.
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    text.append(buffer, got);
  pclose(pipe);
  return text;
}

// One row of `harrowSim --list`.
struct ListedVariable {
  std::string path;
  std::string kind;
  std::string type;
  std::size_t row;  // 1-based, among the rows after the header
};

std::vector<ListedVariable> list_of(const std::string& plugin) {
  // Both paths are single-quoted for the shell.
  std::istringstream in(output("'" + std::string(HARROWSIM) + "' '" + plugin + "' --list"));
  std::vector<ListedVariable> rows;
  bool header = false;
  for (std::string line; std::getline(in, line);) {
    // Blank lines and '#' lines are skipped both before and after the header.
    if (line.empty() || line[0] == '#')
      continue;
    // The first remaining line is the header and is not counted as a row.
    if (!header) {
      header = true;  // "path kind type"
      continue;
    }
    // Fields are tab-separated: "gyrex\toutput\tR" as the first row gives path gyrex, kind output,
    // type R and row 1; the type keeps everything after the second tab.
    const std::size_t a = line.find('\t');
    const std::size_t b = line.find('\t', a + 1);
    rows.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1), rows.size() + 1});
  }
  return rows;
}

// getline drops a trailing empty part: "a|b|" gives {a, b}, while "a||b" keeps the empty middle.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);)
    parts.push_back(part);
  return parts;
}

class FmuDescription : public ::testing::TestWithParam<BuiltFmu> {
 protected:
  // A failed ASSERT here ends the test before its body runs, so every test body may rely on fmu_,
  // text_ and root_.
  void SetUp() override {
    std::string error;
    fmu_ = UnpackedFmu::unpack(GetParam().archive, error);
    ASSERT_NE(fmu_, nullptr) << error;
    text_ = fmu_->description();
    ASSERT_TRUE(document_.load_string(text_.c_str())) << "modelDescription.xml does not parse";
    // root_ points into document_ and is valid only while the fixture lives.
    root_ = document_.child("fmiModelDescription");
  }

  // Returns a null node, which tests false, when no ScalarVariable has that name.
  pugi::xml_node variable(const std::string& name) const {
    return root_.child("ModelVariables").find_child_by_attribute("ScalarVariable", "name", name.c_str());
  }

  std::unique_ptr<UnpackedFmu> fmu_;
  std::string text_;
  pugi::xml_document document_;
  pugi::xml_node root_;
};

TEST_P(FmuDescription, KeepsEveryRule) {
  const auto violations = check_description(document_);
  EXPECT_TRUE(violations.empty()) << ::testing::PrintToString(violations);
}

TEST_P(FmuDescription, ArchiveHoldsTheDescriptionAndTheBinaryOnly) {
  // The one library path that the archive must hold, under the case's model identifier.
  const std::string binary = std::string("binaries/linux64/") + GetParam().model_identifier + ".so";
  std::vector<std::string> files;
  for (const std::string& entry : fmu_->entries()) {
    // Entry names must use '/' only.
    EXPECT_EQ(entry.find('\\'), std::string::npos) << entry;
    if (entry.back() != '/')
      files.push_back(entry);
  }
  // Once sorted, "binaries/..." comes before "modelDescription.xml", matching the expected order.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{binary, "modelDescription.xml"}));
  EXPECT_STREQ(root_.child("CoSimulation").attribute("modelIdentifier").as_string(),
               GetParam().model_identifier);
  // rfind at position 0 is a prefix test: the text must begin with this exact XML declaration.
  EXPECT_EQ(text_.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
}

// One CSV header serves the plug-in and the FMU: every variable harrowSim lists (but whole
// arrays) is a variable of the FMU by the same name, its value reference its row in the list.
TEST_P(FmuDescription, VariablesAreTheRowsOfHarrowSimList) {
  const auto rows = list_of(GetParam().plugin);
  ASSERT_FALSE(rows.empty()) << "harrowSim --list printed nothing";
  std::map<std::string, std::string> kind_of_path;
  std::size_t scalars = 0;
  for (const ListedVariable& row : rows) {
    // Recorded before the array skip, so that an element row can find the kind of its array.
    kind_of_path[row.path] = row.kind;
    if (row.type.starts_with("("))
      continue;  // a whole array: its elements follow
    ++scalars;
    SCOPED_TRACE(row.path);
    const pugi::xml_node v = variable(row.path);
    ASSERT_TRUE(v) << "no variable of this name";
    // The 1-based row must equal valueReference exactly.
    EXPECT_EQ(v.attribute("valueReference").as_ullong(), row.row);
    // An element has the kind of the array it belongs to.
    std::string kind = row.kind;
    // An element such as a/b[3] takes the kind stored for a/b, the path up to its last '['.
    if (kind == "element")
      kind = kind_of_path[row.path.substr(0, row.path.rfind('['))];
    const bool of_root = row.path.find('/') == std::string::npos;
    // Only variables at the root, with no '/' in the path, become inputs or outputs; all others
    // are local.
    const std::string causality = of_root && (kind == "input" || kind == "output") ? kind : "local";
    EXPECT_EQ(v.attribute("causality").as_string(), causality);
    const std::map<std::string, std::string> typeNames = {{"R", "Real"}, {"I", "Integer"}, {"B", "Boolean"}};
    const pugi::xml_node type = v.first_child();
    // An enumeration type reads E| followed by names, e.g. E|A::x|x|A::y|y; the items must be the
    // even-indexed names, here A::x then A::y, in order.
    if (row.type.starts_with("E|")) {
      ASSERT_STREQ(type.name(), "Enumeration");
      const pugi::xml_node simple =
          root_.child("TypeDefinitions")
              .find_child_by_attribute("SimpleType", "name", type.attribute("declaredType").as_string());
      // The signature names each value twice, full then short; items carry the full names.
      const auto names = split(row.type.substr(2), '|');
      std::vector<std::string> items;
      for (pugi::xml_node item : simple.child("Enumeration").children("Item"))
        items.push_back(item.attribute("name").as_string());
      std::vector<std::string> full_names;
      for (std::size_t i = 0; i < names.size(); i += 2)
        full_names.push_back(names[i]);
      EXPECT_EQ(items, full_names);
    } else {
      // Any type other than R, I, B or an enumeration fails here, showing the type.
      ASSERT_EQ(typeNames.count(row.type), 1u) << "type " << row.type;
      EXPECT_EQ(type.name(), typeNames.at(row.type));
    }
  }
  // and the period besides
  EXPECT_EQ(static_cast<std::size_t>(std::distance(root_.child("ModelVariables").children().begin(),
                                                   root_.child("ModelVariables").children().end())),
            scalars + 1);
}

TEST_P(FmuDescription, PeriodIsAFixedParameterOfTheFramePeriod) {
  const pugi::xml_node period = variable("period");
  ASSERT_TRUE(period);
  EXPECT_STREQ(period.attribute("causality").as_string(), "parameter");
  EXPECT_STREQ(period.attribute("variability").as_string(), "fixed");
  // Compared exactly, which holds when the attribute is written as the same decimal that the
  // literal parses from.
  EXPECT_EQ(period.child("Real").attribute("start").as_double(), 0.033);
  EXPECT_EQ(root_.child("DefaultExperiment").attribute("stepSize").as_double(), 0.033);
  const pugi::xml_node cs = root_.child("CoSimulation");
  EXPECT_TRUE(cs.attribute("canHandleVariableCommunicationStepSize").as_bool());
  EXPECT_TRUE(cs.attribute("canBeInstantiatedOnlyOncePerProcess").as_bool());
  EXPECT_TRUE(cs.attribute("canGetAndSetFMUstate").as_bool());
  EXPECT_TRUE(cs.attribute("canSerializeFMUstate").as_bool());
}

// The description is written from the model alone: the program the build runs writes the same
// bytes again, guid included.
TEST_P(FmuDescription, IsWrittenTheSameEveryTime) {
  // Written inside the unpacked folder, so it is removed together with fmu_.
  const fs::path again = fs::path(fmu_->folder()) / "again.xml";
  // A nonzero status, including 124 from timeout, fails before any comparison.
  ASSERT_EQ(
      std::system(("timeout 60 '" + std::string(GetParam().describe) + "' '" + again.string() + "'").c_str()),
      0);
  std::ifstream in(again, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Byte equality, so any difference in guid, whitespace or attribute order fails.
  EXPECT_EQ(text.str(), text_);
}

TEST_P(FmuDescription, GuidIsTheOneInstantiateAccepts) {
  std::string error;
  auto binary = FmuBinary::load(fmu_->binary(GetParam().model_identifier), error);
  ASSERT_NE(binary, nullptr) << error;
  const Fmi2Api& fmi = binary->api();
  const std::string guid = root_.attribute("guid").as_string();
  LogRecorder log;
  fmi2Component c = fmi.fmi2Instantiate("checked", fmi2CoSimulation, guid.c_str(), "", &log.callbacks(),
                                        fmi2False, fmi2False);
  // The log is printed on failure to show why instantiation refused.
  EXPECT_NE(c, nullptr) << log.all();
  fmi.fmi2FreeInstance(c);

  std::string other = guid;
  // Flips the second character between '0' and '1', which always yields a guid other than the real
  // one; the guid needs at least two characters.
  other[1] = other[1] == '0' ? '1' : '0';
  log.clear();
  EXPECT_EQ(fmi.fmi2Instantiate("checked", fmi2CoSimulation, other.c_str(), "", &log.callbacks(), fmi2False,
                                fmi2False),
            nullptr);
  // Exactly one message, at fmi2Error, whose formatted text names the wrong guid.
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].status, fmi2Error);
  EXPECT_NE(log.records()[0].message.find(other), std::string::npos) << log.all();
}

// Each case is named by its model identifier rather than its index.
INSTANTIATE_TEST_SUITE_P(BothModels, FmuDescription, ::testing::ValuesIn(kBuiltFmus),
                         [](const auto& info) { return fmu_name(info.param); });

TEST(FmuDescriptions, GuidsDifferBetweenTheModels) {
  std::vector<std::string> guids;
  for (const BuiltFmu& fmu : kBuiltFmus) {
    std::string error;
    auto unpacked = UnpackedFmu::unpack(fmu.archive, error);
    ASSERT_NE(unpacked, nullptr) << error;
    pugi::xml_document d;
    ASSERT_TRUE(d.load_string(unpacked->description().c_str()));
    guids.push_back(d.child("fmiModelDescription").attribute("guid").as_string());
  }
  // Indexes two entries, the number of cases in kBuiltFmus.
  EXPECT_NE(guids[0], guids[1]);
}

// The tests' own model: an enumeration input with its start value among the items.
TEST(FmuDescriptions, AnEnumerationInputKeepsEveryRule) {
  std::string error;
  auto unpacked = UnpackedFmu::unpack(kSelectorFmu.archive, error);
  ASSERT_NE(unpacked, nullptr) << error;
  pugi::xml_document d;
  ASSERT_TRUE(d.load_string(unpacked->description().c_str()));
  const auto violations = check_description(d);
  EXPECT_TRUE(violations.empty()) << ::testing::PrintToString(violations);
  const pugi::xml_node root = d.child("fmiModelDescription");
  const pugi::xml_node level =
      root.child("ModelVariables").find_child_by_attribute("ScalarVariable", "name", "level");
  EXPECT_STREQ(level.attribute("causality").as_string(), "input");
  EXPECT_STREQ(level.child("Enumeration").attribute("declaredType").as_string(), "teLevel_Selector");
  // The start is the item value as text, here that of Selector::low.
  EXPECT_STREQ(level.child("Enumeration").attribute("start").as_string(), "0");
  std::vector<std::pair<std::string, int>> items;
  for (pugi::xml_node item :
       root.child("TypeDefinitions").child("SimpleType").child("Enumeration").children("Item"))
    items.emplace_back(item.attribute("name").as_string(), item.attribute("value").as_int());
  // Values 0, 1 and 5 must appear as declared, not renumbered by position.
  EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{
                       {"Selector::low", 0}, {"Selector::mid", 1}, {"Selector::high", 5}}));
}

// ---- The checker refuses broken descriptions ------------------------------------------------

using Mutation = std::function<void(pugi::xml_node root)>;

pugi::xml_node variable_named(pugi::xml_node root, const char* name) {
  return root.child("ModelVariables").find_child_by_attribute("ScalarVariable", "name", name);
}

void set(pugi::xml_node node, const char* attribute, const char* value) {
  // Appends the attribute when it is absent, so the same helper both changes an attribute and adds
  // one.
  if (!node.attribute(attribute))
    node.append_attribute(attribute);
  node.attribute(attribute).set_value(value);
}

struct BrokenCase {
  const char* rule;
  const char* broken;
  Mutation mutate;
};

// Each case breaks the rate model's description in one way that FMI 2.0 forbids.
const std::vector<BrokenCase>& broken_cases() {
  // Built once on first use and shared by both tests that read it.
  static const std::vector<BrokenCase> cases = {
      {"root attributes", "no guid", [](pugi::xml_node r) { r.remove_attribute("guid"); }},
      {"root attributes", "fmiVersion 2.0.1", [](pugi::xml_node r) { set(r, "fmiVersion", "2.0.1"); }},
      {"element order", "DefaultExperiment before CoSimulation",
       [](pugi::xml_node r) { r.insert_move_before(r.child("DefaultExperiment"), r.child("CoSimulation")); }},
      {"element order", "an empty TypeDefinitions",
       [](pugi::xml_node r) { r.child("TypeDefinitions").remove_children(); }},
      {"co-simulation", "no CoSimulation", [](pugi::xml_node r) { r.remove_child("CoSimulation"); }},
      {"co-simulation", "serialize without get and set",
       [](pugi::xml_node r) { set(r.child("CoSimulation"), "canGetAndSetFMUstate", "false"); }},
      {"co-simulation", "modelIdentifier not a C identifier",
       [](pugi::xml_node r) { set(r.child("CoSimulation"), "modelIdentifier", "Gyrex-Gyrex"); }},
      {"unique names", "two variables named gyrex",
       [](pugi::xml_node r) { set(variable_named(r, "mode"), "name", "gyrex"); }},
      {"causality, variability and initial", "a discrete parameter",
       [](pugi::xml_node r) { set(variable_named(r, "period"), "variability", "discrete"); }},
      {"causality, variability and initial", "an input with initial",
       [](pugi::xml_node r) { set(variable_named(r, "joystickCmd"), "initial", "exact"); }},
      {"causality, variability and initial", "a calculated parameter",
       [](pugi::xml_node r) { set(variable_named(r, "period"), "initial", "calculated"); }},
      {"only Real is continuous", "a continuous Boolean input",
       [](pugi::xml_node r) { set(variable_named(r, "onButtonIsPressed"), "variability", "continuous"); }},
      {"start values", "an input without start",
       [](pugi::xml_node r) { variable_named(r, "joystickCmd").child("Real").remove_attribute("start"); }},
      {"start values", "a calculated output with start",
       [](pugi::xml_node r) { set(variable_named(r, "gyrex").child("Real"), "start", "0"); }},
      {"start values", "a parameter without start",
       [](pugi::xml_node r) { variable_named(r, "period").child("Real").remove_attribute("start"); }},
      {"declared types", "an undefined enumeration type",
       [](pugi::xml_node r) {
         set(variable_named(r, "mode").child("Enumeration"), "declaredType", "teMissing");
       }},
      {"declared types", "an enumeration without declaredType",
       [](pugi::xml_node r) {
         // Removing declaredType leaves an Enumeration with no type to refer to.
         variable_named(r, "mode").child("Enumeration").remove_attribute("declaredType");
       }},
      {"declared types", "two items of one value",
       [](pugi::xml_node r) {
         set(r.child("TypeDefinitions").child("SimpleType").child("Enumeration").last_child(), "value", "0");
       }},
      {"units defined", "an undefined unit",
       [](pugi::xml_node r) { set(variable_named(r, "period").child("Real"), "unit", "ms"); }},
      {"value references unique per base type", "two Reals of one value reference",
       [](pugi::xml_node r) {
         set(variable_named(r, "gyrex"), "valueReference",
             variable_named(r, "joystickCmd").attribute("valueReference").as_string());
       }},
      {"value references unique per base type", "two Enumerations of one value reference",
       [](pugi::xml_node r) {
         set(variable_named(r, "mode"), "valueReference",
             variable_named(r, "_L6").attribute("valueReference").as_string());
       }},
      {"outputs listed", "an output missing from Outputs",
       [](pugi::xml_node r) {
         // Dropping the first Unknown leaves one output unlisted.
         pugi::xml_node outputs = r.child("ModelStructure").child("Outputs");
         outputs.remove_child(outputs.first_child());
       }},
      {"outputs listed", "a local in Outputs",
       [](pugi::xml_node r) {
         set(r.child("ModelStructure").child("Outputs").append_child("Unknown"), "index", "2");
       }},
      {"outputs listed", "indices from 0",
       [](pugi::xml_node r) {
         // Shifting every index down by one makes them 0-based, while FMI counts ScalarVariables
         // from 1.
         for (pugi::xml_node u : r.child("ModelStructure").child("Outputs").children("Unknown"))
           set(u, "index", std::to_string(u.attribute("index").as_int() - 1).c_str());
       }},
      {"outputs listed", "dependencies not ascending",
       [](pugi::xml_node r) {
         set(r.child("ModelStructure").child("Outputs").first_child(), "dependencies", "3 2");
       }},
      {"initial unknowns", "no InitialUnknowns",
       [](pugi::xml_node r) { r.child("ModelStructure").remove_child("InitialUnknowns"); }},
      {"initial unknowns", "an exact output among them",
       [](pugi::xml_node r) {
         // Only initial changes, and the start an exact variable needs is added, so the one fault
         // is gyrex still standing among InitialUnknowns.
         pugi::xml_node gyrex = variable_named(r, "gyrex");
         set(gyrex, "initial", "exact");
         set(gyrex.child("Real"), "start", "0");
       }},
      {"log categories", "a category twice",
       [](pugi::xml_node r) {
         // The copy repeats the first category's name.
         pugi::xml_node categories = r.child("LogCategories");
         categories.append_copy(categories.first_child());
       }},
  };
  return cases;
}

class BrokenDescription : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Every broken case starts from the Gyrex FMU's description, whose variable names the
    // mutations use.
    auto fmu = UnpackedFmu::unpack(GYREX_FMU, error);
    ASSERT_NE(fmu, nullptr) << error;
    text_ = fmu->description();
  }
  std::string text_;
};

TEST_F(BrokenDescription, EachRuleRefusesItsBrokenDescriptions) {
  for (const BrokenCase& c : broken_cases()) {
    SCOPED_TRACE(std::string(c.rule) + ": " + c.broken);
    pugi::xml_document d;
    // Parsed afresh for each case, so mutations never accumulate.
    ASSERT_TRUE(d.load_string(text_.c_str()));
    const auto& rules = description_rules();
    // Matched by the rule's name; a case naming no rule fails with "no such rule".
    const auto rule = std::find_if(rules.begin(), rules.end(),
                                   [&c](const DescriptionRule& r) { return std::string(r.name) == c.rule; });
    ASSERT_NE(rule, rules.end()) << "no such rule";
    // Shows the rule passes before the mutation, so a later failure comes from the mutation alone;
    // a failed ASSERT here ends the loop and leaves later cases unchecked.
    ASSERT_TRUE(rule->check(d).empty()) << "the unbroken description already fails";
    // Mutations receive the root element, not the document.
    c.mutate(d.child("fmiModelDescription"));
    EXPECT_FALSE(rule->check(d).empty()) << "the rule accepts the broken description";
  }
}

TEST_F(BrokenDescription, EveryRuleHasABrokenDescription) {
  // The converse check: a rule without a case could never be shown to fail.
  for (const DescriptionRule& rule : description_rules()) {
    const bool covered =
        std::any_of(broken_cases().begin(), broken_cases().end(),
                    [&rule](const BrokenCase& c) { return std::string(c.rule) == rule.name; });
    EXPECT_TRUE(covered) << rule.name;
  }
}

// Value references are unique per base type only: a Boolean may share a Real's number.
TEST_F(BrokenDescription, ValueReferencesMayRecurAcrossBaseTypes) {
  pugi::xml_document d;
  ASSERT_TRUE(d.load_string(text_.c_str()));
  pugi::xml_node r = d.child("fmiModelDescription");
  set(variable_named(r, "leftWarning"), "valueReference",
      variable_named(r, "gyrex").attribute("valueReference").as_string());
  // The whole checker, not a single rule, must accept the shared reference; any violations are
  // printed on failure.
  EXPECT_TRUE(check_description(d).empty()) << ::testing::PrintToString(check_description(d));
}

}  // namespace
}  // namespace harrow::test
