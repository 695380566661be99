// harrowSim's one set of rules for values someone writes: the parser over the forms it accepts
// and refuses, and the same texts given to harrowSim through each place a value is written (a
// model plug-in's input, an FMU's input, a panel field), which must all take the same texts.

#include "value_parser.h"
#include "sim_runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harrow::test {
namespace {

// Only the lowercase words and the single digits 1 and 0 are booleans; surrounding blanks are
// trimmed, but other cases, signs, leading zeros and other digits are refused.
TEST(ValueParser, BooleansAreTrueFalseOneOrZero) {
  struct Case {
    const char* text;
    std::optional<bool> value;
  };
  const Case cases[] = {
      {"true", true}, {"false", false},   {"1", true}, {"0", false}, {" true\t", true}, {"TRUE", {}},
      {"True", {}},   {"yes", {}},        {"2", {}},   {"1.0", {}},  {"01", {}},        {"", {}},
      {" ", {}},      {"true false", {}}, {"-1", {}},  {"+1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(sim::parse_boolean(c.text), c.value);
  }
}

// The range check is exact: INT32_MAX and INT32_MIN pass, one beyond either is refused rather than
// wrapped, and a 20-digit text is refused rather than overflowing. Leading zeros stay decimal, and
// one sign is allowed, directly before the digits.
TEST(ValueParser, IntegersAreDecimalWithinThirtyTwoBits) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"-42", -42},
      {"+42", 42},
      {" 12\t", 12},
      {"010", 10},  // decimal, not octal
      {"-0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", {}},
      {"-2147483649", {}},
      {"99999999999999999999", {}},
      {"0x10", {}},
      {"0b1", {}},
      {"1.0", {}},
      {"1e3", {}},
      {"12abc", {}},
      {"1 2", {}},
      {"", {}},
      {"-", {}},
      {"+", {}},
      {"--1", {}},
      {"+-1", {}},
      {"- 1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(sim::parse_integer(c.text), c.value);
  }
}

TEST(ValueParser, RealsAreDecimalNumbersOrNanAndInfinity) {
  enum class Kind { kNumber, kNan, kRefused };
  struct Case {
    const char* text;
    Kind kind;
    // The sign is checked with `signbit`, since -0.0 == 0.0 holds and NaN compares unequal to
    // everything, so equality alone cannot show it.
    double value;  // a number's; for nan and -0, its sign
  };
  const double inf = INFINITY;
  // Overflow and underflow are refused instead of becoming infinity or zero, while a subnormal
  // that keeps a value is taken; inf, Infinity and nan are accepted in any case, but hex forms and
  // nan with a payload are not.
  const Case cases[] = {
      {"1.5", Kind::kNumber, 1.5},
      {"-0.25", Kind::kNumber, -0.25},
      {"+3", Kind::kNumber, 3.0},
      {".5", Kind::kNumber, 0.5},
      {"5.", Kind::kNumber, 5.0},
      {"1e3", Kind::kNumber, 1000.0},
      {"2.5E-3", Kind::kNumber, 0.0025},
      {" 7 ", Kind::kNumber, 7.0},
      {"-0", Kind::kNumber, -0.0},
      {"4e-320", Kind::kNumber, 4e-320},  // a subnormal number is a value
      {"1.7976931348623157e308", Kind::kNumber, 1.7976931348623157e308},
      {"inf", Kind::kNumber, inf},
      {"-INF", Kind::kNumber, -inf},
      {"+Infinity", Kind::kNumber, inf},
      {"nan", Kind::kNan, 1.0},
      {"-nan", Kind::kNan, -1.0},
      {"NaN", Kind::kNan, 1.0},
      {"1e400", Kind::kRefused, 0},  // not taken as infinity
      {"-1e400", Kind::kRefused, 0},
      {"1e-400", Kind::kRefused, 0},  // not taken as zero
      {"0x1p3", Kind::kRefused, 0},
      {"0x10", Kind::kRefused, 0},
      {"nan(1)", Kind::kRefused, 0},
      {"infinite", Kind::kRefused, 0},
      {"1.5x", Kind::kRefused, 0},
      {"1,5", Kind::kRefused, 0},
      {"1 5", Kind::kRefused, 0},
      {"", Kind::kRefused, 0},
      {".", Kind::kRefused, 0},
      {"e5", Kind::kRefused, 0},
      {"1e", Kind::kRefused, 0},
      {"--1", Kind::kRefused, 0},
      {"+-1", Kind::kRefused, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const std::optional<double> parsed = sim::parse_real(c.text);
    switch (c.kind) {
      case Kind::kRefused:
        // `*parsed` is evaluated only for the failure message, that is, only when the optional
        // holds a value.
        EXPECT_FALSE(parsed) << *parsed;
        break;
      case Kind::kNan:
        // `ASSERT_TRUE` returns from the whole test, so the later cases are skipped once one is
        // wrongly refused.
        ASSERT_TRUE(parsed);
        EXPECT_TRUE(std::isnan(*parsed));
        EXPECT_EQ(std::signbit(*parsed), std::signbit(c.value));
        break;
      case Kind::kNumber:
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, c.value);
        EXPECT_EQ(std::signbit(*parsed), std::signbit(c.value));
        break;
    }
  }
}

// A real stored in 32 bits is rounded once, from the text, and refused beyond a float's range.
TEST(ValueParser, FloatsHaveTheRangeOfAFloat) {
  struct Case {
    const char* text;
    std::optional<float> value;
  };
  // 3.4e38 is just below the largest float and 3.5e38 beyond it; 1e-45 rounds to the smallest
  // subnormal, while 1e-46 is under half of it and would round to zero, so it is refused.
  const Case cases[] = {
      {"0.1", 0.1f},       {"3.4e38", 3.4e38f}, {"1e-45", 1e-45f},  // the smallest subnormal
      {"-inf", -INFINITY}, {"3.5e38", {}},      {"1e39", {}},
      {"1e-46", {}},       {"1e300", {}},       {"0x1p3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(sim::parse_float(c.text), c.value);
  }
}

// ---- The same rules wherever a value is written --------------------------------------------

class ValueRules : public SimFolder {
 protected:
  // Whether harrowSim takes `text` for the variable `path` of `model` by --set, and the value it
  // printed (every digit asked for).
  std::optional<std::string> set(const std::string& model, const std::string& path, const std::string& text) {
    // `-n 1` with `-p path` prints a header and one row; %.17g prints enough digits to round-trip
    // a double, so the values can be compared exactly.
    return printed(run_sim({model, "-s", path + "=" + text, "-n", "1", "--real-format", "%.17g", "-p", path}),
                   "is not a value of " + path);
  }

  // The same for a panel field, from a cell of --inputs (--set takes no panel field).
  std::optional<std::string> panel_cell(const std::string& field, const std::string& text) {
    // The cell is quoted so that blanks around the text stay inside the cell and reach the parser.
    const std::string inputs = file("cell.csv", field + "\n\"" + text + "\"\n");
    SimRun run{{GYREX_LIBRARY, "--panel", FAKE_PANEL_LIBRARY, "-i", inputs, "--fast", "--real-format",
                "%.17g", "-p", field}};
    run.env = {{"FAKE_PANEL_LOG", path("panel.log")}};
    return printed(run_sim(run), "is not a value of " + field);
  }

 private:
  // A nonzero status counts as a refusal only when stderr names it; otherwise a failure is
  // recorded. On success, the value is the second cell of the single data row, after the cycle
  // column; a wrong row count records a failure and yields an empty string.
  static std::optional<std::string> printed(const SimResult& r, const std::string& refusal) {
    if (r.status != 0) {
      EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
      return std::nullopt;
    }
    const std::vector<std::string> rows = lines(r.out);
    EXPECT_EQ(rows.size(), 2u) << r.out;
    return rows.size() == 2 ? fields(rows[1]).at(1) : "";
  }
};

double number(const std::string& printed) { return std::stod(printed); }

TEST_F(ValueRules, EveryPlaceTakesTheSameReals) {
  for (const char* text : {"1.5", "+3", " -0.25 ", ".5", "2.5E-3", "-inf", "nan", "1e400", "1e-400", "0x1p3",
                           "1.5x", "nan(1)"}) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    const auto plugin = set(GYREX_LIBRARY, "joystickCmd", text);
    const auto fmu = set(COUNTER_FMU, "offset", text);
    const auto panel = panel_cell("panel.scaleAngle", text);
    EXPECT_EQ(plugin.has_value(), sim::parse_real(text).has_value());
    ASSERT_EQ(fmu.has_value(), plugin.has_value());
    // The plug-in's answer is checked against `parse_real`, and the FMU and the panel must agree
    // with the plug-in before their values are compared.
    ASSERT_EQ(panel.has_value(), plugin.has_value());
    if (!plugin)
      continue;
    const double value = number(*plugin);
    // NaN never equals itself, so only its kind is compared.
    if (std::isnan(value)) {
      EXPECT_TRUE(std::isnan(number(*fmu)) && std::isnan(number(*panel)));
      continue;
    }
    EXPECT_EQ(number(*fmu), value);
    // The panel field holds 32 bits: 1.5 and -inf come back unchanged, while 2.5E-3 prints as the
    // float nearest 0.0025 widened back to double.
    EXPECT_EQ(number(*panel), static_cast<double>(static_cast<float>(value)));
  }
}

TEST_F(ValueRules, EveryPlaceTakesTheSameIntegers) {
  for (const char* text :
       {"7", "+5", "-12", "010", " 3 ", "2147483647", "2147483648", "0x10", "1.0", "1e3"}) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    const auto plugin = set(FUSION_LIBRARY, "input1[0]", text);
    const auto panel = panel_cell("panel.mode", text);
    EXPECT_EQ(plugin.has_value(), sim::parse_integer(text).has_value());
    ASSERT_EQ(panel.has_value(), plugin.has_value());
    if (plugin) {
      // Both places print integers alike, so their texts are compared directly; 2147483648, 0x10
      // and 1e3 must be refused at both.
      EXPECT_EQ(*panel, *plugin);
    }
  }
}

TEST_F(ValueRules, EveryPlaceTakesTheSameBooleans) {
  for (const char* text : {"true", "0", " false ", "1", "TRUE", "2", "1.0", "yes"}) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    const auto plugin = set(GYREX_LIBRARY, "onButtonIsPressed", text);
    const auto fmu = set(COUNTER_FMU, "enabled", text);
    const auto panel = panel_cell("panel.rightWarning", text);
    EXPECT_EQ(plugin.has_value(), sim::parse_boolean(text).has_value());
    ASSERT_EQ(fmu.has_value(), plugin.has_value());
    ASSERT_EQ(panel.has_value(), plugin.has_value());
    if (plugin) {
      EXPECT_EQ(*fmu, *plugin);
      // The panel field prints its byte as 1 or 0, while the plug-in and the FMU print true or
      // false.
      EXPECT_EQ(*panel, *plugin == "true" ? "1" : "0") << "the panel prints its byte";
    }
  }
}

}  // namespace
}  // namespace harrow::test
