// The mapping tables of both model libraries, read as a simulator reads them. What a walk of
// the exported tables yields (every scope's rows, every variable with its kind, size, type
// signature and place in the two records) is compared with a reviewed listing committed
// next to this test (listings/<model>.txt), so a wrong row in a model shows as a difference
// instead of being copied into the test. The rules every table follows (sorting, reserved
// fields, iterator records, leaves inside the records and never overlapping) are checked on
// their own.

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gyrex.h"
#include "model_plugin_fixture.h"
#include "probe.h"
#include "value_types.h"
#include "variables.h"

namespace harrow::test {
namespace {

// One model under test: the library to load, its reviewed listing, and the sizes of its input and
// context records, which record_place uses as the bounds of each record.
struct TablesCase {
  const char* name;
  const char* path;     // the model library
  const char* listing;  // its reviewed listing
  std::size_t input_size;
  std::size_t context_size;
};
// Lets gtest print a case by its short name instead of dumping its bytes in failure messages.
void PrintTo(const TablesCase& c, std::ostream* os) { *os << c.name; }

// Names the three kinds the mapping tables add, and leaves every other kind to the simulator's own
// naming, so listing lines use one vocabulary.
std::string kind_name(std::int32_t kind) {
  switch (kind) {
    case PMI_ROOT_OPERATOR:
      return "root";
    case PMI_INSTANCE:
      return "instance";
    case PMI_EXPANDED_INSTANCE:
      return "expanded";
    default:
      return sim::kind_name(kind);
  }
}

// Gathers the pieces a type record's signature callback emits into one string; returning 1 lets
// the callback go on.
std::int32_t append_piece(const char* piece, void* user) {
  static_cast<std::string*>(user)->append(piece);
  return 1;
}

class MappingTables : public ::testing::TestWithParam<TablesCase> {
 protected:
  // Each test gets a freshly loaded library; the two exported records and the top scope are
  // fetched once here, and the tests below never null-check them again.
  void SetUp() override {
    library_ = load_model(GetParam().path);
    ASSERT_NE(library_, nullptr);
    inputs_ = exported<unsigned char>(*library_, "inputs_ctx");
    context_ = exported<unsigned char>(*library_, "outputs_ctx");
    top_ = library_->api().get_mapping();
    ASSERT_TRUE(inputs_ != nullptr && context_ != nullptr && top_ != nullptr);
  }

  // Every scope reachable from the top scope, each once.
  std::vector<const PmiScope*> reachable_scopes() const {
    // A breadth-first walk that uses the result vector as its own queue: the loop bound grows as
    // scopes are appended. The find check keeps a scope reached through several instances to one
    // entry and stops shared or cyclic links from looping.
    std::vector<const PmiScope*> found{top_};
    for (std::size_t i = 0; i < found.size(); ++i) {
      for (std::int32_t k = 0; k < found[i]->count; ++k) {
        const PmiScope* sub = found[i]->entries[k].subScope;
        if (sub != nullptr && std::find(found.begin(), found.end(), sub) == found.end())
          found.push_back(sub);
      }
    }
    return found;
  }

  // An address inside one of the two records as "inputs+N" or "context+N".
  std::string record_place(std::uintptr_t address, std::size_t size) const {
    const auto in = reinterpret_cast<std::uintptr_t>(inputs_);
    const auto ctx = reinterpret_cast<std::uintptr_t>(context_);
    // The whole span must fit, not just its start: with an input record of 16 bytes, address
    // inputs+8 and size 8 gives "inputs+8", but inputs+12 and size 8 falls through to the context
    // check and, failing that, to "outside".
    if (address >= in && address + size <= in + GetParam().input_size)
      return "inputs+" + std::to_string(address - in);
    if (address >= ctx && address + size <= ctx + GetParam().context_size)
      return "context+" + std::to_string(address - ctx);
    return "outside";
  }

  // The exported symbol a type record is, found by the dynamic linker.
  static std::string type_symbol(const TypeUtils* type) {
    if (type == nullptr)
      return "-";
    Dl_info info{};
    // dladdr also succeeds for an address inside a symbol, so dli_saddr must equal the record
    // itself; a type record that is only part of a larger object reads as "unexported".
    if (dladdr(type, &info) == 0 || info.dli_sname == nullptr || info.dli_saddr != type)
      return "unexported";
    return info.dli_sname;
  }

  static std::string signature(const TypeUtils* type) {
    std::string text;
    if (type != nullptr && type->signature != nullptr)
      type->signature(append_piece, &text);
    // An empty signature and a missing callback both print as "-", so a listing cannot tell them
    // apart.
    return text.empty() ? "-" : text;
  }

  // One line per row of every scope below the top scope, in table order. Rows of the root
  // operator's scope hold absolute addresses, given as their place in a record; other rows
  // hold offsets.
  std::vector<std::string> walked_rows() const {
    std::vector<std::string> lines;
    // The root operator's scope is the subscope of the top scope's first row;
    // TopScopeNamesTheRootOperator checks that this row exists and is the root.
    const PmiScope* root_scope = top_->entries[0].subScope;
    std::vector<const PmiScope*> scopes = reachable_scopes();
    // Scopes are sorted by path so the line order depends on the names alone, not on the order the
    // walk reached them; rows keep their table order within a scope.
    std::sort(scopes.begin(), scopes.end(),
              [](const PmiScope* a, const PmiScope* b) { return std::strcmp(a->path, b->path) < 0; });
    for (const PmiScope* scope : scopes) {
      if (scope == top_)
        continue;
      for (std::int32_t k = 0; k < scope->count; ++k) {
        const PmiEntry& e = scope->entries[k];
        std::ostringstream line;
        const std::uintptr_t location = pmiLocationValue(e);
        // Tab-separated fields, matching a listing line exactly: scope path, name, kind, index,
        // size, place, type symbol, subscope path, iterator kind and count.
        line << "row\t" << scope->path << '\t' << e.name << '\t' << kind_name(e.kind) << '\t' << e.index
             << '\t' << e.size << '\t'
             << (scope == root_scope ? record_place(location, static_cast<std::size_t>(e.size))
                                     : "+" + std::to_string(location))
             << '\t' << type_symbol(e.type) << '\t' << (e.subScope != nullptr ? e.subScope->path : "-")
             << '\t'
             << (e.iterator != nullptr
                     ? std::string(e.iterator->kind) + " " + std::to_string(e.iterator->count)
                     : "-");
        lines.push_back(line.str());
      }
    }
    return lines;
  }

  // One line per variable a simulator's walk finds: path, kind, size, type signature, place.
  std::vector<std::string> walked_variables() const {
    std::vector<std::string> lines;
    // Goes through the simulator's own walk, so a listing mismatch here means a simulator would
    // see the variable differently, even where the raw rows look right.
    for (const sim::Variable& v : sim::collect_variables(*top_)) {
      lines.push_back(
          "var\t" + v.path + '\t' + kind_name(v.kind) + '\t' + std::to_string(v.size) + '\t' +
          signature(v.type) + '\t' +
          record_place(reinterpret_cast<std::uintptr_t>(v.address), static_cast<std::size_t>(v.size)));
    }
    return lines;
  }

  // The listing's lines of one kind ("row" or "var"), comments and blank lines left out.
  static std::vector<std::string> listed(const char* tag) {
    // Static yet able to reach the case, since GetParam is static in gtest's parameter interface.
    std::ifstream file(GetParam().listing);
    EXPECT_TRUE(file.is_open()) << GetParam().listing;
    std::vector<std::string> lines;
    // The trailing tab makes the tag match as a whole field, so "row" lines are never mixed with
    // "root" lines.
    const std::string prefix = std::string(tag) + "\t";
    for (std::string line; std::getline(file, line);) {
      if (line.rfind(prefix, 0) == 0)
        lines.push_back(line);
    }
    return lines;
  }

  static void expect_same_lines(const std::vector<std::string>& walked,
                                const std::vector<std::string>& listing) {
    // An empty listing, such as one from a file that could not be read, fails here instead of
    // passing every comparison below.
    EXPECT_FALSE(listing.empty());
    // Each missing or extra line gets its own failure, so a wrong row shows by itself rather than
    // hidden inside one large diff.
    for (const std::string& line : listing) {
      EXPECT_NE(std::find(walked.begin(), walked.end(), line), walked.end()) << "listed, not in the tables:\n"
                                                                             << line;
    }
    for (const std::string& line : walked) {
      EXPECT_NE(std::find(listing.begin(), listing.end(), line), listing.end())
          << "in the tables, not listed:\n"
          << line;
    }
    // Runs after the membership checks, so a failure with no messages before it means the lines
    // match but their order differs.
    EXPECT_EQ(walked, listing) << "same lines, another order";
  }

  std::unique_ptr<sim::ModelLibrary> library_;
  unsigned char* inputs_ = nullptr;
  unsigned char* context_ = nullptr;
  const PmiScope* top_ = nullptr;
};

TEST_P(MappingTables, TopScopeNamesTheRootOperator) {
  // The top scope has an empty path and exactly one row, the root operator, whose location, size
  // and type are all empty; its name and subscope path must also match the listing's single root
  // line.
  EXPECT_STREQ(top_->path, "");
  ASSERT_EQ(top_->count, 1);
  const PmiEntry& root = top_->entries[0];
  EXPECT_EQ(root.kind, PMI_ROOT_OPERATOR);
  EXPECT_EQ(root.size, 0);
  EXPECT_EQ(pmiLocationValue(root), 0u);
  EXPECT_EQ(root.type, nullptr);
  EXPECT_EQ(root.iterator, nullptr);
  EXPECT_EQ(root.flag, 1);
  EXPECT_EQ(root.index, 0);
  ASSERT_NE(root.subScope, nullptr);
  const std::vector<std::string> listing = listed("root");
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_EQ(listing[0], std::string("root\t") + root.name + '\t' + root.subScope->path);
}

// Compares the raw rows below the top scope with the reviewed "row" lines.
TEST_P(MappingTables, ScopeRowsAreTheReviewedOnes) { expect_same_lines(walked_rows(), listed("row")); }

TEST_P(MappingTables, WalkFindsTheReviewedVariablesAtTheirPlaces) {
  expect_same_lines(walked_variables(), listed("var"));
}

TEST_P(MappingTables, EveryScopeFollowsTheTableRules) {
  for (const PmiScope* scope : reachable_scopes()) {
    if (scope == top_)
      continue;
    SCOPED_TRACE(scope->path);
    std::vector<std::int32_t> indices;
    for (std::int32_t k = 0; k < scope->count; ++k) {
      const PmiEntry& e = scope->entries[k];
      SCOPED_TRACE(e.name);
      if (k > 0) {
        // A strictly increasing strcmp order, so two rows with the same name also fail.
        EXPECT_LT(std::strcmp(scope->entries[k - 1].name, e.name), 0) << "rows sorted by name, byte order";
      }
      indices.push_back(e.index);
      EXPECT_EQ(e.reserved1, 0);
      EXPECT_EQ(e.reserved2, 0);
      EXPECT_EQ(e.flag, 1);
      if (e.iterator != nullptr) {
        // Besides the two equal counts and the zero field, an iterator must have at least one
        // element.
        EXPECT_EQ(e.iterator->countAgain, e.iterator->count);
        EXPECT_EQ(e.iterator->zero, 0);
        EXPECT_GT(e.iterator->count, 0);
      }
      const bool instance = e.kind == PMI_INSTANCE || e.kind == PMI_EXPANDED_INSTANCE;
      // Whether a type record is present must follow the kind exactly: instance rows have none,
      // and every other row has one.
      EXPECT_EQ(e.type == nullptr, instance) << "every variable has a type record, no instance has one";
      if (instance) {
        EXPECT_NE(e.subScope, nullptr) << "an instance leads to its operator's scope";
      }
    }
    // After sorting, the indices must read 0, 1, ..., n-1: {2,0,1} passes, while {0,0,2} fails at
    // position 1.
    std::sort(indices.begin(), indices.end());
    for (std::size_t i = 0; i < indices.size(); ++i)
      EXPECT_EQ(indices[i], static_cast<std::int32_t>(i)) << "indices number the rows 0..n-1";
  }
}

TEST_P(MappingTables, LeavesLieInsideTheRecordsWithoutOverlapping) {
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> spans;
  std::map<std::string, int> seen;
  for (const sim::Variable& v : sim::collect_variables(*top_)) {
    // Paths must be unique across the whole walk, not just within one scope.
    EXPECT_EQ(++seen[v.path], 1) << "two variables named " << v.path;
    const auto at = reinterpret_cast<std::uintptr_t>(v.address);
    EXPECT_NE(record_place(at, static_cast<std::size_t>(v.size)), "outside") << v.path;
    // Only rows without a subscope count as leaves for the overlap check; every variable still has
    // to lie inside a record.
    if (v.entry->subScope == nullptr)
      spans.emplace_back(at, at + v.size);
  }
  // Sorted by start address, neighbouring spans may touch but not overlap: [8,16) then [16,24)
  // passes, [8,16) then [12,20) fails.
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i)
    EXPECT_LE(spans[i - 1].second, spans[i].first);
}

std::int32_t append_text(const char* piece, void* user) {
  static_cast<std::string*>(user)->append(piece);
  return 1;
}

// A state with non-trivial values everywhere: no -0.0 (printed as 0.0), no NaN.
void step_with_sample_inputs(const std::string& root, unsigned char* inputs, const sim::PmiApi& pmi) {
  PmiSimulator simulator{};
  pmi.init_values(&simulator);
  pmi.init();
  if (root == "Gyrex::Gyrex") {
    auto* in = reinterpret_cast<GyrexInputs*>(inputs);
    // -30/7 has no short decimal form, so the byte comparison passes only if the printed text
    // carries enough digits.
    in->joystickCmd = -30.0 / 7.0;
    in->onButtonIsPressed = 1;
  } else {
    auto* in = reinterpret_cast<ProbeInputs*>(inputs);
    for (int i = 0; i < 10; ++i)
      in->input1[i] = 1000 * (i % 3) - 7 * i - 1;
  }
  pmi.step();
}

TEST_P(MappingTables, EveryVariablePrintsAndParsesBackThroughItsTypeRecord) {
  // The root operator's name picks which input record to fill.
  step_with_sample_inputs(top_->entries[0].name, inputs_, library_->api());
  for (const sim::Variable& v : sim::collect_variables(*top_)) {
    SCOPED_TRACE(v.path);
    ASSERT_NE(v.type, nullptr);
    EXPECT_EQ(v.type->size, v.size);
    std::string text;
    v.type->toText(v.address, append_text, &text);
    // The buffer is prefilled with 0xA5 so any byte fromText fails to write will, in general,
    // differ from the source value.
    std::vector<unsigned char> parsed(static_cast<std::size_t>(v.size), 0xA5);
    const char* end = nullptr;
    ASSERT_EQ(v.type->fromText(text.c_str(), parsed.data(), &end), 1) << text;
    // The parser must consume the whole text, with nothing left over after the value.
    EXPECT_EQ(end, text.c_str() + text.size()) << text;
    EXPECT_EQ(parsed, std::vector<unsigned char>(v.address, v.address + v.size)) << text;
  }
}

// The lambda names each instance after its case, giving test names such as
// BothModels/MappingTables.ScopeRowsAreTheReviewedOnes/Gyrex.
INSTANTIATE_TEST_SUITE_P(
    BothModels, MappingTables,
    ::testing::Values(TablesCase{"Gyrex", GYREX_LIBRARY, MAPPING_LISTINGS "/Gyrex__Gyrex.txt",
                                 sizeof(GyrexInputs), sizeof(GyrexContext)},
                      TablesCase{"Fusion", FUSION_LIBRARY, MAPPING_LISTINGS "/FUSION__probe.txt",
                                 sizeof(ProbeInputs), sizeof(ProbeContext)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace harrow::test
