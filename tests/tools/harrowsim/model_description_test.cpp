// The reader of modelDescription.xml against the rules an importer checks: the counter FMU's
// description is accepted as written, and each rule has a description broken in that one
// respect that the reader refuses, naming what is wrong.

#include "model_description.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace harrow::sim::fmi {
namespace {

// Reads the whole file named by COUNTER_DESCRIPTION into one string; if that file cannot be opened
// the stream copies nothing and the text is empty, so every test below then fails on its first
// read.
std::string counter_description() {
  std::ifstream in(COUNTER_DESCRIPTION);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// `text` with the first (or, with `last`, the last) `from` replaced by `to`.
std::string edited(std::string text, const std::string& from, const std::string& to, bool last = false) {
  // With `last` the search runs from the end, which matters where a fragment occurs twice:
  // `<Unknown index="6" dependencies=""/>` stands in both `<Outputs>` and `<InitialUnknowns>`, and
  // the cases below edit the second copy by passing `last`.
  const std::size_t at = last ? text.rfind(from) : text.find(from);
  // A fragment that is not found counts as a failure naming that fragment, yet the text is still
  // returned unchanged, so the other cases in the table still run.
  EXPECT_NE(at, std::string::npos) << from;
  // Calling replace with npos as the position would throw std::out_of_range, so the text is left
  // as it is when the fragment is missing.
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// The description must pass every rule as written, and selected fields are checked so that a
// reader which accepted the file but dropped its content would still fail.
TEST(ModelDescription, TheCounterDescriptionIsReadWhole) {
  std::string error;
  const auto d = read_model_description(counter_description(), error);
  // ASSERT rather than EXPECT, because every later line dereferences `d`; the reader's error text
  // is printed on failure.
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(d->guid, "{3c0f7e52-harrow-tests-counter-1}");
  EXPECT_EQ(d->model_identifier, "counter");
  EXPECT_TRUE(d->can_get_and_set_fmu_state && d->can_serialize_fmu_state &&
              d->can_handle_variable_communication_step_size);
  EXPECT_FALSE(d->can_be_instantiated_only_once_per_process);
  // step_size is optional; it is checked before being dereferenced on the next line.
  ASSERT_TRUE(d->step_size);
  EXPECT_EQ(*d->step_size, 0.5);
  // The count must be checked before indexing, because variables[5] below would otherwise be out
  // of range.
  ASSERT_EQ(d->variables.size(), 7u);
  // variables is indexed from 0 while ModelStructure counts from 1, so variables[5] is the
  // variable the error messages below call "parity" (index 6).
  const ScalarVariable& parity = d->variables[5];
  EXPECT_EQ(parity.name, "parity");
  EXPECT_EQ(parity.type, BaseType::kEnumeration);
  EXPECT_EQ(parity.causality, Causality::kOutput);
  EXPECT_EQ(parity.initial, Initial::kCalculated);
  ASSERT_EQ(parity.items.size(), 2u);
  EXPECT_EQ(parity.items[1].name, "Counter::odd");
  EXPECT_EQ(parity.items[1].value, 2);
  // The first variable is a parameter; the test expects its initial to be kExact even where the
  // attribute is absent.
  EXPECT_EQ(d->variables[0].initial, Initial::kExact) << "a parameter's default initial";
  // An input may carry no initial at all, so the reader keeps kNone rather than filling in a
  // default.
  EXPECT_EQ(d->variables[1].initial, Initial::kNone) << "an input takes no initial";
}

// Each case breaks the counter description in one respect and gives only a fragment of the
// expected error, so the reader may add context around that fragment.
TEST(ModelDescription, EachRuleRefusesADescriptionThatBreaksIt) {
  const std::string good = counter_description();
  // Kept as a variable so the "elements in order" case can cut this element out and paste it back
  // before `<TypeDefinitions>`.
  const std::string experiment = "<DefaultExperiment startTime=\"0\" stepSize=\"0.5\"/>";
  struct Case {
    const char* rule;
    std::string xml;
    const char* message;
  };
  // Worked example from the table: giving offset value reference 0 collides with increment's Real
  // 0, while giving parity 0 collides with count's Integer 0, because Integer and Enumeration
  // share one space of value references. The first case drops the last 30 characters, which leaves
  // the document truncated and no longer well-formed.
  const Case cases[] = {
      {"well-formed XML", good.substr(0, good.size() - 30), "not well-formed XML"},
      {"FMI 2.0 only", edited(good, "fmiVersion=\"2.0\"", "fmiVersion=\"3.0\""), "fmiVersion is \"3.0\""},
      {"a guid", edited(good, "guid=", "guide="), "<fmiModelDescription> has no guid attribute"},
      {"a Co-Simulation element",
       edited(edited(good, "<CoSimulation", "<ModelExchange"), "canNotUseMemory", "x"),
       "has no <CoSimulation> element"},
      {"a C identifier as modelIdentifier",
       edited(good, "modelIdentifier=\"counter\"", "modelIdentifier=\"../x\""),
       "modelIdentifier \"../x\" is not a C identifier"},
      {"boolean flags", edited(good, "canSerializeFMUstate=\"true\"", "canSerializeFMUstate=\"yes\""),
       "canSerializeFMUstate=\"yes\" is not a boolean"},
      {"elements in order",
       edited(edited(good, experiment, ""), "<TypeDefinitions>", experiment + "<TypeDefinitions>"),
       "<TypeDefinitions> comes after DefaultExperiment (out of order)"},
      {"a positive step size", edited(good, "stepSize=\"0.5\"", "stepSize=\"0\""),
       "stepSize is not positive"},
      {"unique item values", edited(good, "value=\"2\"", "value=\"1\""), "have the same value 1"},
      {"a defined declaredType", edited(good, "declaredType=\"Counter::Parity\"", "declaredType=\"Nope\""),
       "names the undefined type \"Nope\""},
      {"an Enumeration's declaredType", edited(good, " declaredType=\"Counter::Parity\"", ""),
       "Enumeration variable \"parity\" has no declaredType"},
      {"unique names", edited(good, "name=\"lastStep\"", "name=\"angle\""),
       "two variables are named \"angle\""},
      {"an unsigned value reference", edited(good, "valueReference=\"3\"", "valueReference=\"-3\""),
       "has valueReference \"-3\", not an unsigned integer"},
      {"unique value references (aliases aside)",
       edited(good, "name=\"offset\" valueReference=\"1\"", "name=\"offset\" valueReference=\"0\""),
       "Real value reference 0 is used by both \"increment\" and \"offset\" (aliases, but both can be set)"},
      {"one space for Integer and Enumeration",
       edited(good, "name=\"parity\" valueReference=\"1\"", "name=\"parity\" valueReference=\"0\""),
       "Enumeration value reference 0 is used by both \"count\" and \"parity\" (of different types)"},
      {"only a Real is continuous",
       edited(good, "name=\"count\" valueReference=\"0\" causality=\"output\" variability=\"discrete\"",
              "name=\"count\" valueReference=\"0\" causality=\"output\""),
       "\"count\" is Integer and continuous"},
      {"allowed causality and variability",
       edited(good, "causality=\"parameter\" variability=\"fixed\"",
              "causality=\"parameter\" variability=\"discrete\""),
       "combines causality parameter with variability discrete, which is not allowed"},
      {"allowed initial",
       edited(good, "causality=\"parameter\" variability=\"fixed\"",
              "causality=\"parameter\" variability=\"fixed\" initial=\"calculated\""),
       "has initial=\"calculated\", not allowed with causality parameter"},
      {"no initial on an input",
       edited(good, "causality=\"input\" variability=\"discrete\">",
              "causality=\"input\" variability=\"discrete\" initial=\"exact\">"),
       "which its causality input does not take"},
      {"a start on an input", edited(good, "<Real start=\"0\"/>", "<Real/>"),
       "\"offset\" has no start value"},
      {"no start when calculated", edited(good, "<Integer/>", "<Integer start=\"0\"/>"),
       "\"count\" has a start value, which its initial (calculated) or causality forbids"},
      {"a start of the type", edited(good, "<Boolean start=\"true\"/>", "<Boolean start=\"yes\"/>"),
       "has start \"yes\", not a value of its type"},
      {"every output in Outputs", edited(good, "<Unknown index=\"6\" dependencies=\"\"/>", ""),
       "the output \"parity\" (index 6) is missing from <Outputs>"},
      {"only outputs in Outputs",
       edited(good, "<Unknown index=\"6\" dependencies=\"\"/>", "<Unknown index=\"7\"/>"),
       "<Outputs> lists \"lastStep\" (index 7), which is not an output"},
      {"indices in range", edited(good, "<Unknown index=\"6\"", "<Unknown index=\"8\""),
       "lists index \"8\", not a variable (1 to 7)"},
      {"ascending dependencies",
       edited(good, "<Unknown index=\"4\" dependencies=\"\"/>",
              "<Unknown index=\"4\" dependencies=\"3 2\"/>"),
       "dependencies \"3 2\" are not ascending variable indices"},
      {"dependenciesKind as long as dependencies",
       edited(good, "<Unknown index=\"4\" dependencies=\"\"/>",
              "<Unknown index=\"4\" dependencies=\"2\" dependenciesKind=\"dependent dependent\"/>"),
       "dependenciesKind not as long as its dependencies"},
      {"every initial unknown listed", edited(good, "<Unknown index=\"6\" dependencies=\"\"/>", "", true),
       "<InitialUnknowns> lacks \"parity\" (index 6)"},
      {"only initial unknowns listed",
       edited(good, "<Unknown index=\"6\" dependencies=\"\"/>",
              "<Unknown index=\"6\" dependencies=\"\"/><Unknown index=\"7\"/>", true),
       "<InitialUnknowns> lists \"lastStep\" (index 7), which is not an initial unknown"},
      {"initial unknowns ascending",
       edited(edited(good, "<Unknown index=\"4\" dependencies=\"\"/>", "", true),
              "<Unknown index=\"6\" dependencies=\"\"/>",
              "<Unknown index=\"6\" dependencies=\"\"/><Unknown index=\"4\"/>", true),
       "<InitialUnknowns> is not in ascending order"},
      {"a list holds items", edited(good, "<TypeDefinitions>", "<UnitDefinitions/><TypeDefinitions>"),
       "<UnitDefinitions> is empty"},
  };
  for (const Case& c : cases) {
    // The rule's name labels any failure, since every case runs in the same loop.
    SCOPED_TRACE(c.rule);
    std::string error;
    const auto d = read_model_description(c.xml, error);
    // Every case must be refused outright; a partly filled description would be a failure here.
    EXPECT_FALSE(d.has_value());
    // A substring match, so the test only pins the part of the message that names the fault; the
    // full error is printed when the match fails.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace harrow::sim::fmi
