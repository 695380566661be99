// The mapping tables of both model libraries, read as a simulator reads them: every scope,
// entry and iterator, the sorting rule, and the addresses a walk of the tables computes.

#include "gyrex.h"
#include "model_plugin_fixture.h"
#include "probe.h"
#include "value_types.h"
#include "variables.h"

#include <cstring>
#include <map>
#include <set>

namespace harrow::test {
namespace {

enum class Base { Relative, Inputs, Context };

// One expected table row; `offset` is from the base named by `base` (absolute in the root scope).
struct Row {
  const char* name;
  std::int32_t kind;
  std::int32_t index;
  std::size_t size;
  Base base;
  std::size_t offset;
  const char* type;      // value type name, or null
  const char* subScope;  // path of the sub-scope, or null
  const char* iterator;  // "fold" or "array", or null
  std::int32_t count;
};

Row variable(const char* name, std::int32_t kind, std::int32_t index, std::size_t size, Base base,
             std::size_t offset, const char* type, const char* arrayScope = nullptr) {
  return {name, kind, index, size, base, offset, type, arrayScope, nullptr, 0};
}
Row local(const char* name, std::int32_t index, std::size_t size, std::size_t offset, const char* type,
          const char* arrayScope = nullptr) {
  return variable(name, PMI_LOCAL, index, size, Base::Relative, offset, type, arrayScope);
}
Row output(const char* name, std::int32_t index, std::size_t size, std::size_t offset, const char* type) {
  return variable(name, PMI_OUTPUT, index, size, Base::Relative, offset, type);
}
Row instance(const char* name, std::int32_t index, std::size_t size, Base base, std::size_t offset,
             const char* scope, std::int32_t foldCount = 0) {
  return {name,     PMI_INSTANCE, index, size, base, offset, nullptr, scope, foldCount ? "fold" : nullptr,
          foldCount};
}
Row expanded(const char* name, std::int32_t index, const char* scope) {
  return {name, PMI_EXPANDED_INSTANCE, index, 0, Base::Relative, 0, nullptr, scope, nullptr, 0};
}
Row element(std::size_t size, const char* type, std::int32_t count) {
  return {"", PMI_ARRAY_ELEMENT, 0, size, Base::Relative, 0, type, nullptr, "array", count};
}

struct ExpectedScope {
  const char* path;
  std::vector<Row> rows;
};

struct ModelTables {
  const char* path;
  const char* root;       // qualified name of the root operator
  const char* rootScope;  // path of its scope
  std::size_t inputSize;
  std::size_t contextSize;
  std::vector<ExpectedScope> scopes;
};

constexpr std::size_t kReal = sizeof(rtk_real), kBool = sizeof(rtk_bool), kInt = sizeof(rtk_int);
constexpr std::size_t kEnum = sizeof(teRollMode_Gyrex);
#define AT(Type, member) offsetof(Type, member)

ModelTables rateTables() {
  using C = GyrexContext;
  constexpr std::size_t ls = AT(GyrexCalculateContext, limiter), abs = AT(GyrexModeContext, abs);
  using LS = GyrexLimiterSymmetrical;
  return {
      GYREX_LIBRARY,
      "Gyrex::Gyrex",
      "Gyrex::Gyrex/ Gyrex_Gyrex",
      sizeof(GyrexInputs),
      sizeof(GyrexContext),
      {
          {"Gyrex::Gyrex/ Gyrex_Gyrex",
           {
               instance("Gyrex::GyrexCalculate 1", 0, sizeof(GyrexCalculateContext), Base::Context,
                        AT(C, limiterInstance), "Gyrex::GyrexCalculate/ GyrexCalculate_Gyrex"),
               instance("Gyrex::GyrexWarning 1", 1, sizeof(GyrexWarningContext), Base::Context,
                        AT(C, warningInstance), "Gyrex::GyrexWarning/ GyrexWarning_Gyrex"),
               instance("Gyrex::GyrexMode 1", 2, sizeof(GyrexModeContext), Base::Context, AT(C, modeInstance),
                        "Gyrex::GyrexMode/ GyrexMode_Gyrex"),
               variable("_L1", PMI_LOCAL, 3, kReal, Base::Context, AT(C, _L1), "rtk_real"),
               variable("_L2", PMI_LOCAL, 4, kBool, Base::Context, AT(C, _L2), "rtk_bool"),
               variable("_L3", PMI_LOCAL, 5, kReal, Base::Context, AT(C, _L3), "rtk_real"),
               variable("_L5", PMI_LOCAL, 6, kBool, Base::Context, AT(C, _L5), "rtk_bool"),
               variable("_L4", PMI_LOCAL, 7, kBool, Base::Context, AT(C, _L4), "rtk_bool"),
               variable("_L6", PMI_LOCAL, 8, kEnum, Base::Context, AT(C, _L6), "teRollMode_Gyrex"),
               variable("gyrex", PMI_OUTPUT, 9, kReal, Base::Context, AT(C, gyrex), "rtk_real"),
               variable("mode", PMI_OUTPUT, 10, kEnum, Base::Context, AT(C, mode), "teRollMode_Gyrex"),
               variable("rightWarning", PMI_OUTPUT, 11, kBool, Base::Context, AT(C, rightWarning),
                        "rtk_bool"),
               variable("leftWarning", PMI_OUTPUT, 12, kBool, Base::Context, AT(C, leftWarning), "rtk_bool"),
               variable("joystickCmd", PMI_INPUT, 13, kReal, Base::Inputs, AT(GyrexInputs, joystickCmd),
                        "rtk_real"),
               variable("onButtonIsPressed", PMI_INPUT, 14, kBool, Base::Inputs,
                        AT(GyrexInputs, onButtonIsPressed), "rtk_bool"),
           }},
          {"Gyrex::GyrexCalculate/ GyrexCalculate_Gyrex",
           {
               expanded("slopekit::LimiterSymmetrical 1", 0,
                        "Gyrex::GyrexCalculate/ GyrexCalculate_Gyrexslopekit::LimiterSymmetrical 1/"),
               local("_L1", 1, kReal, AT(GyrexCalculateContext, _L1), "rtk_real"),
               local("_L2", 2, kReal, AT(GyrexCalculateContext, _L2), "rtk_real"),
               local("_L3", 3, kReal, AT(GyrexCalculateContext, _L3), "rtk_real"),
               output("gyrex", 4, kReal, AT(GyrexCalculateContext, gyrex), "rtk_real"),
           }},
          {"Gyrex::GyrexCalculate/ GyrexCalculate_Gyrexslopekit::LimiterSymmetrical 1/",
           {
               output("LS_Output", 0, kReal, ls + AT(LS, LS_Output), "rtk_real"),
               local("Upper_limit", 1, kReal, ls + AT(LS, Upper_limit), "rtk_real"),
               local("Lower_limit", 2, kReal, ls + AT(LS, Lower_limit), "rtk_real"),
               local("_L1", 3, kBool, ls + AT(LS, _L1), "rtk_bool"),
               local("_L10", 4, kReal, ls + AT(LS, _L10), "rtk_real"),
               local("_L2", 5, kBool, ls + AT(LS, _L2), "rtk_bool"),
               local("_L5", 6, kReal, ls + AT(LS, _L5), "rtk_real"),
               local("_L7", 7, kReal, ls + AT(LS, _L7), "rtk_real"),
               local("_L8", 8, kReal, ls + AT(LS, _L8), "rtk_real"),
               local("_L9", 9, kReal, ls + AT(LS, _L9), "rtk_real"),
           }},
          {"Gyrex::GyrexMode/ GyrexMode_Gyrex",
           {
               expanded("math::Abs 1", 0, "Gyrex::GyrexMode/ GyrexMode_Gyrexmath::Abs 1/"),
               local("_L1", 1, kReal, AT(GyrexModeContext, _L1), "rtk_real"),
               local("_L2", 2, kBool, AT(GyrexModeContext, _L2), "rtk_bool"),
               local("_L3", 3, kReal, AT(GyrexModeContext, _L3), "rtk_real"),
               local("_L4", 4, kReal, AT(GyrexModeContext, _L4), "rtk_real"),
               local("_L5", 5, kEnum, AT(GyrexModeContext, _L5), "teRollMode_Gyrex"),
               local("_L6", 6, kEnum, AT(GyrexModeContext, _L6), "teRollMode_Gyrex"),
               local("_L7", 7, kEnum, AT(GyrexModeContext, _L7), "teRollMode_Gyrex"),
               local("_L8", 8, kBool, AT(GyrexModeContext, _L8), "rtk_bool"),
               local("_L9", 9, kEnum, AT(GyrexModeContext, _L9), "teRollMode_Gyrex"),
               local("_L10", 10, kEnum, AT(GyrexModeContext, _L10), "teRollMode_Gyrex"),
               output("mode", 11, kEnum, AT(GyrexModeContext, mode), "teRollMode_Gyrex"),
           }},
          {"Gyrex::GyrexMode/ GyrexMode_Gyrexmath::Abs 1/",
           {
               output("A_Output", 0, kReal, abs + AT(GyrexAbs, A_Output), "rtk_real"),
               local("_L1", 1, kBool, abs + AT(GyrexAbs, _L1), "rtk_bool"),
               local("_L2", 2, kReal, abs + AT(GyrexAbs, _L2), "rtk_real"),
               local("_L3", 3, kReal, abs + AT(GyrexAbs, _L3), "rtk_real"),
               local("_L5", 4, kReal, abs + AT(GyrexAbs, _L5), "rtk_real"),
               local("_L8", 5, kReal, abs + AT(GyrexAbs, _L8), "rtk_real"),
           }},
          {"Gyrex::GyrexWarning/ GyrexWarning_Gyrex",
           {
               local("_L1", 0, kReal, AT(GyrexWarningContext, _L1), "rtk_real"),
               local("_L2", 1, kReal, AT(GyrexWarningContext, _L2), "rtk_real"),
               local("_L3", 2, kReal, AT(GyrexWarningContext, _L3), "rtk_real"),
               local("_L4", 3, kReal, AT(GyrexWarningContext, _L4), "rtk_real"),
               local("_L5", 4, kBool, AT(GyrexWarningContext, _L5), "rtk_bool"),
               local("_L6", 5, kBool, AT(GyrexWarningContext, _L6), "rtk_bool"),
               output("leftWarning", 6, kBool, AT(GyrexWarningContext, leftWarning), "rtk_bool"),
               output("rightWarning", 7, kBool, AT(GyrexWarningContext, rightWarning), "rtk_bool"),
           }},
      }};
}

template <class E>
ExpectedScope min2Scope(const char* path, const char* type) {
  using C = FusionMin2Context<E>;
  return {path,
          {
              local("_L1", 0, sizeof(E), AT(C, _L1), type),
              local("_L2", 1, sizeof(E), AT(C, _L2), type),
              local("_L3", 2, kBool, AT(C, _L3), "rtk_bool"),
              local("_L4", 3, sizeof(E), AT(C, _L4), type),
              local("_L5", 4, sizeof(E), AT(C, _L5), type),
              local("_L6", 5, sizeof(E), AT(C, _L6), type),
              output("acc_out", 6, sizeof(E), AT(C, acc_out), type),
          }};
}

template <class E, int N>
ExpectedScope minScope(const char* path, const char* type, const char* array, const char* min2) {
  using C = FusionMinContext<E, N>;
  return {
      path,
      {
          instance("FUSION::min_2 1", 0, sizeof(FusionMin2Context<E>), Base::Relative, AT(C, fold), min2, N),
          local("_L7", 1, sizeof(E), AT(C, _L7), type),
          local("_L8", 2, sizeof(E) * N, AT(C, _L8), array, array),
          local("_L9", 3, sizeof(E), AT(C, _L9), type),
          output("m", 4, sizeof(E), AT(C, m), type),
      }};
}

template <class E, int N>
ExpectedScope medianScope(const char* path, const char* type, const char* array, const char* min) {
  using C = FusionMedianContext<E, N>;
  return {path,
          {
              instance("FUSION::min 1", 0, sizeof(FusionMinContext<E, N>), Base::Relative, AT(C, min), min),
              local("_L6", 1, sizeof(E), AT(C, _L6), type),
              local("_L5", 2, sizeof(E) * N, AT(C, _L5), array, array),
              output("median", 3, sizeof(E), AT(C, median), type),
          }};
}

ModelTables fusionTables() {
  using C = ProbeContext;
  auto ctx = [](const char* name, std::int32_t kind, std::int32_t index, std::size_t size, std::size_t offset,
                const char* type, const char* arrayScope = nullptr) {
    return variable(name, kind, index, size, Base::Context, offset, type, arrayScope);
  };
  return {
      FUSION_LIBRARY,
      "FUSION::probe",
      "FUSION::probe/ probe_FUSION",
      sizeof(ProbeInputs),
      sizeof(ProbeContext),
      {
          {"FUSION::probe/ probe_FUSION",
           {
               instance("FUSION::median 3", 0, sizeof(MedianContext_real_4), Base::Context, AT(C, median3),
                        "FUSION::median/ median_FUSION_real_4"),
               instance("FUSION::median 4", 1, sizeof(MedianContext_int_6), Base::Context, AT(C, median4),
                        "FUSION::median/ median_FUSION_int_6"),
               instance("FUSION::median 5", 2, sizeof(MedianContext_int_10), Base::Context, AT(C, median5),
                        "FUSION::median/ median_FUSION_int_10"),
               instance("FUSION::meanReal@FUSION::mean 3", 3, sizeof(MeanRealContext), Base::Context,
                        AT(C, meanReal), "FUSION::meanReal/ meanReal_FUSION"),
               instance("FUSION::meanInt@FUSION::mean 4", 4, sizeof(MeanIntContext), Base::Context,
                        AT(C, meanInt), "FUSION::meanInt/ meanInt_FUSION"),
               ctx("_L2", PMI_LOCAL, 5, sizeof(array_real_4), AT(C, _L2), "array_real_4", "array_real_4"),
               ctx("_L4", PMI_LOCAL, 6, sizeof(array_int_6), AT(C, _L4), "array_int_6", "array_int_6"),
               ctx("_L7", PMI_LOCAL, 7, kReal, AT(C, _L7), "rtk_real"),
               ctx("_L8", PMI_LOCAL, 8, kInt, AT(C, _L8), "rtk_int"),
               ctx("_L9", PMI_LOCAL, 9, kInt, AT(C, _L9), "rtk_int"),
               ctx("_L10", PMI_LOCAL, 10, sizeof(array_int_10), AT(C, _L10), "array_int_10", "array_int_10"),
               ctx("_L16", PMI_LOCAL, 11, kReal, AT(C, _L16), "rtk_real"),
               ctx("_L13", PMI_LOCAL, 12, kInt, AT(C, _L13), "rtk_int"),
               ctx("_L12", PMI_LOCAL, 13, kInt, AT(C, _L12), "rtk_int"),
               ctx("_L11", PMI_LOCAL, 14, kReal, AT(C, _L11), "rtk_real"),
               ctx("_L17", PMI_LOCAL, 15, kReal, AT(C, _L17), "rtk_real"),
               ctx("_L18", PMI_LOCAL, 16, kInt, AT(C, _L18), "rtk_int"),
               ctx("output1", PMI_OUTPUT, 17, kReal, AT(C, output1), "rtk_real"),
               ctx("output2", PMI_OUTPUT, 18, kInt, AT(C, output2), "rtk_int"),
               ctx("output3", PMI_OUTPUT, 19, kInt, AT(C, output3), "rtk_int"),
               ctx("output5", PMI_OUTPUT, 20, kInt, AT(C, output5), "rtk_int"),
               ctx("output4", PMI_OUTPUT, 21, kReal, AT(C, output4), "rtk_real"),
               variable("input1", PMI_INPUT, 22, sizeof(array_int_10), Base::Inputs, AT(ProbeInputs, input1),
                        "array_int_10", "array_int_10"),
           }},
          medianScope<rtk_int, 10>("FUSION::median/ median_FUSION_int_10", "rtk_int", "array_int_10",
                                   "FUSION::min/ min_FUSION_int_10"),
          medianScope<rtk_int, 6>("FUSION::median/ median_FUSION_int_6", "rtk_int", "array_int_6",
                                  "FUSION::min/ min_FUSION_int_6"),
          medianScope<rtk_real, 4>("FUSION::median/ median_FUSION_real_4", "rtk_real", "array_real_4",
                                   "FUSION::min/ min_FUSION_real_4"),
          minScope<rtk_int, 10>("FUSION::min/ min_FUSION_int_10", "rtk_int", "array_int_10",
                                "FUSION::min_2/ min_2_FUSION_int"),
          minScope<rtk_int, 6>("FUSION::min/ min_FUSION_int_6", "rtk_int", "array_int_6",
                               "FUSION::min_2/ min_2_FUSION_int"),
          minScope<rtk_real, 4>("FUSION::min/ min_FUSION_real_4", "rtk_real", "array_real_4",
                                "FUSION::min_2/ min_2_FUSION_real"),
          min2Scope<rtk_int>("FUSION::min_2/ min_2_FUSION_int", "rtk_int"),
          min2Scope<rtk_real>("FUSION::min_2/ min_2_FUSION_real", "rtk_real"),
          {"FUSION::meanInt/ meanInt_FUSION",
           {
               local("_L1", 0, kInt, AT(MeanIntContext, _L1), "rtk_int"),
               local("_L2", 1, kInt, AT(MeanIntContext, _L2), "rtk_int"),
               local("_L3", 2, kInt, AT(MeanIntContext, _L3), "rtk_int"),
               local("_L4", 3, kInt, AT(MeanIntContext, _L4), "rtk_int"),
               local("_L5", 4, kInt, AT(MeanIntContext, _L5), "rtk_int"),
               output("m", 5, kInt, AT(MeanIntContext, m), "rtk_int"),
           }},
          {"FUSION::meanReal/ meanReal_FUSION",
           {
               local("_L1", 0, kReal, AT(MeanRealContext, _L1), "rtk_real"),
               local("_L2", 1, kReal, AT(MeanRealContext, _L2), "rtk_real"),
               local("_L3", 2, kReal, AT(MeanRealContext, _L3), "rtk_real"),
               local("_L4", 3, kReal, AT(MeanRealContext, _L4), "rtk_real"),
               local("_L6", 4, kReal, AT(MeanRealContext, _L6), "rtk_real"),
               output("m", 5, kReal, AT(MeanRealContext, m), "rtk_real"),
           }},
          {"array_int_10", {element(kInt, "rtk_int", 10)}},
          {"array_int_6", {element(kInt, "rtk_int", 6)}},
          {"array_real_4", {element(kReal, "rtk_real", 4)}},
      }};
}

#undef AT

struct TablesCase {
  const char* name;
  ModelTables (*make)();
};
void PrintTo(const TablesCase& c, std::ostream* os) { *os << c.name; }

class MappingTables : public ::testing::TestWithParam<TablesCase> {
 protected:
  void SetUp() override {
    tables = GetParam().make();
    library = loadModel(tables.path);
    ASSERT_NE(library, nullptr);
    inputs = exported<unsigned char>(*library, "inputs_ctx");
    context = exported<unsigned char>(*library, "outputs_ctx");
    top = library->api().getMapping();
    ASSERT_TRUE(inputs != nullptr && context != nullptr && top != nullptr);
  }

  const ExpectedScope* expectedScope(const char* path) const {
    for (const ExpectedScope& s : tables.scopes) {
      if (std::strcmp(s.path, path) == 0)
        return &s;
    }
    return nullptr;
  }

  std::uintptr_t expectedLocation(const Row& row) const {
    const unsigned char* base = row.base == Base::Inputs    ? inputs
                                : row.base == Base::Context ? context
                                                            : nullptr;
    return reinterpret_cast<std::uintptr_t>(base) + row.offset;
  }

  const TypeUtils* typeRecord(const char* name) const {
    if (name == nullptr)
      return nullptr;
    return exported<const TypeUtils>(*library, ("_Type_" + std::string(name) + "_Utils").c_str());
  }

  // Every scope reachable from the top scope, each once.
  std::vector<const PmiScope*> reachableScopes() const {
    std::vector<const PmiScope*> found{top};
    for (std::size_t i = 0; i < found.size(); ++i) {
      for (std::int32_t k = 0; k < found[i]->count; ++k) {
        const PmiScope* sub = found[i]->entries[k].subScope;
        if (sub != nullptr && std::find(found.begin(), found.end(), sub) == found.end())
          found.push_back(sub);
      }
    }
    return found;
  }

  // The address of every leaf as the expected rows place it, keyed by the walker's path names.
  void expectedLeaves(const ExpectedScope& s, std::uintptr_t base, const std::string& prefix,
                      std::map<std::string, std::pair<std::uintptr_t, std::size_t>>& out) const {
    for (const Row& row : s.rows) {
      const std::uintptr_t at = (row.base == Base::Relative ? base : 0) + expectedLocation(row);
      if (row.kind == PMI_INSTANCE || row.kind == PMI_EXPANDED_INSTANCE) {
        const int n = row.count > 0 ? row.count : 1;
        for (int i = 0; i < n; ++i) {
          const std::string name = prefix + row.name + (row.count > 0 ? "[" + std::to_string(i) + "]" : "");
          expectedLeaves(*expectedScope(row.subScope), at + i * row.size, name + "/", out);
        }
        continue;
      }
      out[prefix + row.name] = {at, row.size};
      if (row.subScope != nullptr) {
        const Row& e = expectedScope(row.subScope)->rows.at(0);
        for (int i = 0; i < e.count; ++i)
          out[prefix + row.name + "[" + std::to_string(i) + "]"] = {at + i * e.size, e.size};
      }
    }
  }

  ModelTables tables;
  std::unique_ptr<sim::ModelLibrary> library;
  unsigned char* inputs = nullptr;
  unsigned char* context = nullptr;
  const PmiScope* top = nullptr;
};

TEST_P(MappingTables, TopScopeNamesTheRootOperator) {
  EXPECT_STREQ(top->path, "");
  ASSERT_EQ(top->count, 1);
  const PmiEntry& root = top->entries[0];
  EXPECT_EQ(root.kind, PMI_ROOT_OPERATOR);
  EXPECT_STREQ(root.name, tables.root);
  EXPECT_EQ(root.size, 0);
  EXPECT_EQ(pmiLocationValue(root), 0u);
  EXPECT_EQ(root.type, nullptr);
  EXPECT_EQ(root.iterator, nullptr);
  EXPECT_EQ(root.flag, 1);
  EXPECT_EQ(root.index, 0);
  ASSERT_NE(root.subScope, nullptr);
  EXPECT_STREQ(root.subScope->path, tables.rootScope);
}

TEST_P(MappingTables, EveryScopeHoldsExactlyItsRowsSortedByName) {
  const std::vector<const PmiScope*> scopes = reachableScopes();
  ASSERT_EQ(scopes.size(), tables.scopes.size() + 1) << "the top scope and one per expected path";
  for (const PmiScope* scope : scopes) {
    if (scope == top)
      continue;
    SCOPED_TRACE(scope->path);
    const ExpectedScope* expected = expectedScope(scope->path);
    ASSERT_NE(expected, nullptr) << "unexpected scope";
    ASSERT_EQ(static_cast<std::size_t>(scope->count), expected->rows.size());
    for (std::int32_t k = 1; k < scope->count; ++k) {
      EXPECT_LT(std::strcmp(scope->entries[k - 1].name, scope->entries[k].name), 0)
          << "byte order: " << scope->entries[k - 1].name << " before " << scope->entries[k].name;
    }
    for (const Row& row : expected->rows) {
      SCOPED_TRACE(row.name);
      const PmiEntry* e = std::find_if(scope->entries, scope->entries + scope->count,
                                       [&](const PmiEntry& x) { return std::strcmp(x.name, row.name) == 0; });
      ASSERT_NE(e, scope->entries + scope->count) << "missing row";
      EXPECT_EQ(e->kind, row.kind);
      EXPECT_EQ(e->index, row.index);
      EXPECT_EQ(e->size, static_cast<std::int32_t>(row.size));
      EXPECT_EQ(pmiLocationValue(*e), expectedLocation(row));
      EXPECT_EQ(e->type, typeRecord(row.type));
      EXPECT_EQ(e->reserved1, 0);
      EXPECT_EQ(e->reserved2, 0);
      EXPECT_EQ(e->flag, 1);
      if (row.subScope == nullptr) {
        EXPECT_EQ(e->subScope, nullptr);
      } else {
        ASSERT_NE(e->subScope, nullptr);
        EXPECT_STREQ(e->subScope->path, row.subScope);
      }
      if (row.iterator == nullptr) {
        EXPECT_EQ(e->iterator, nullptr);
      } else {
        ASSERT_NE(e->iterator, nullptr);
        EXPECT_STREQ(e->iterator->kind, row.iterator);
        EXPECT_EQ(e->iterator->count, row.count);
        EXPECT_EQ(e->iterator->countAgain, row.count);
        EXPECT_EQ(e->iterator->zero, 0);
      }
    }
  }
}

TEST_P(MappingTables, WalkReachesEveryFieldAtItsAddress) {
  std::map<std::string, std::pair<std::uintptr_t, std::size_t>> expected;
  expectedLeaves(*expectedScope(tables.rootScope), 0, "", expected);

  const std::vector<sim::Variable> walked = sim::collectVariables(*top);
  std::map<std::string, std::pair<std::uintptr_t, std::size_t>> actual;
  for (const sim::Variable& v : walked) {
    const bool fresh = actual
                           .emplace(v.path, std::make_pair(reinterpret_cast<std::uintptr_t>(v.address),
                                                           static_cast<std::size_t>(v.size)))
                           .second;
    EXPECT_TRUE(fresh) << "two variables named " << v.path;
  }
  EXPECT_EQ(actual, expected);

  // Leaves lie inside the two records and never overlap (elements lie inside their array).
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> spans;
  for (const sim::Variable& v : walked) {
    const auto at = reinterpret_cast<std::uintptr_t>(v.address);
    const bool inInputs = v.address >= inputs && v.address + v.size <= inputs + tables.inputSize;
    const bool inContext = v.address >= context && v.address + v.size <= context + tables.contextSize;
    EXPECT_TRUE(inInputs || inContext) << v.path;
    if (v.entry->subScope == nullptr)
      spans.emplace_back(at, at + v.size);
  }
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i)
    EXPECT_LE(spans[i - 1].second, spans[i].first);
}

std::int32_t appendText(const char* piece, void* user) {
  static_cast<std::string*>(user)->append(piece);
  return 1;
}

// A state with non-trivial values everywhere: no -0.0 (printed as 0.0), no NaN.
void stepWithSampleInputs(const std::string& root, unsigned char* inputs, const sim::PmiApi& pmi) {
  PmiSimulator simulator{};
  pmi.initValues(&simulator);
  pmi.init();
  if (root == "Gyrex::Gyrex") {
    auto* in = reinterpret_cast<GyrexInputs*>(inputs);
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
  stepWithSampleInputs(tables.root, inputs, library->api());
  for (const sim::Variable& v : sim::collectVariables(*top)) {
    SCOPED_TRACE(v.path);
    ASSERT_NE(v.type, nullptr);
    EXPECT_EQ(v.type->size, v.size);
    std::string text;
    v.type->toText(v.address, appendText, &text);
    std::vector<unsigned char> parsed(static_cast<std::size_t>(v.size), 0xA5);
    const char* end = nullptr;
    ASSERT_EQ(v.type->fromText(text.c_str(), parsed.data(), &end), 1) << text;
    EXPECT_EQ(end, text.c_str() + text.size()) << text;
    EXPECT_EQ(parsed, std::vector<unsigned char>(v.address, v.address + v.size)) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(BothModels, MappingTables,
                         ::testing::Values(TablesCase{"Gyrex", rateTables},
                                           TablesCase{"Fusion", fusionTables}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace harrow::test
