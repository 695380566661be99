// The same input CSV through a model's plug-in and through its FMU gives the same CSV: every
// scalar variable the plug-in lists (inputs, outputs, locals and array elements), with every
// digit, from the values after the start through each step.

#include "sim_runner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace harrow::test {
namespace {

// The paths of --list whose type is a scalar the FMU has too: real, integer, boolean, enumeration.
std::string scalar_paths(const std::string& plugin) {
  const SimResult r = run_sim({plugin, "--list"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string paths;
  for (const std::string& line : lines(r.out)) {
    if (line.empty() || line[0] == '#' || line.rfind("path\t", 0) == 0)
      continue;
    const std::size_t first = line.find('\t');
    const std::string type = line.substr(line.rfind('\t') + 1);
    if (type == "R" || type == "I" || type == "B" || type.rfind("E|", 0) == 0)
      paths += (paths.empty() ? "" : ",") + line.substr(0, first);
  }
  return paths;
}

class FmuEquivalence : public SimFolder {};

TEST_F(FmuEquivalence, TheSameInputsGiveTheSameCsvThroughThePluginAndTheFmu) {
  std::ostringstream fusion;
  fusion << "input1[0],input1[1],input1[2],input1[3],input1[4],input1[5],input1[6],input1[7],input1[8],"
            "input1[9]\n";
  for (int row = 0; row < 12; ++row) {
    for (int k = 0; k < 10; ++k)
      fusion << (k > 0 ? "," : "") << ((row * 7 + k * 13) % 41) - 20;
    fusion << '\n';
  }
  std::ostringstream gyrex;
  gyrex << "joystickCmd,onButtonIsPressed\n";
  for (int row = 0; row < 30; ++row)
    gyrex << -45 + row * 3.25 << ',' << (row % 7 < 4 ? "true" : "false") << '\n';
  struct Case {
    const char* plugin;
    const char* fmu;
    std::string inputs;
  };
  const Case cases[] = {
      {GYREX_LIBRARY, GYREX_FMU, gyrex.str()},
      {FUSION_LIBRARY, FUSION_FMU, fusion.str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fmu);
    const std::string inputs = file("inputs.csv", c.inputs);
    const std::string printed = scalar_paths(c.plugin);
    ASSERT_FALSE(printed.empty());
    const std::vector<std::string> options = {"-i",    inputs, "--initial-row", "--real-format",
                                              "%.17g", "-p",   printed};
    std::vector<std::string> plugin_args = {c.plugin};
    std::vector<std::string> fmu_args = {c.fmu};
    plugin_args.insert(plugin_args.end(), options.begin(), options.end());
    fmu_args.insert(fmu_args.end(), options.begin(), options.end());
    const SimResult plugin = run_sim(plugin_args);
    const SimResult fmu = run_sim(fmu_args);
    ASSERT_EQ(plugin.status, 0) << plugin.err;
    ASSERT_EQ(fmu.status, 0) << fmu.err;
    const std::vector<std::string> expected = lines(plugin.out);
    const std::vector<std::string> got = lines(fmu.out);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t row = 0; row < expected.size(); ++row)
      EXPECT_EQ(got[row], expected[row]) << "row " << row;
  }
}

// A model FMU's own serialized state starts with the marker harrowSim's FMU state files had before
// they had one of their own: a file of each is told by its layout, the serialized state (the
// bytes behind harrowSim's header) named as such and the earlier file loaded.
TEST_F(FmuEquivalence, AnFmusSerializedStateIsToldFromAnEarlierStateFile) {
  const std::string state = path("gyrex.state");
  ASSERT_EQ(
      run_sim({GYREX_FMU, "-s", "joystickCmd=12", "-s", "onButtonIsPressed=true", "--save-state", state})
          .status,
      0);
  std::ifstream in(state, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(saved.size(), 36u);
  std::uint32_t guid_length = 0;
  std::memcpy(&guid_length, saved.data() + 32, 4);  // harrowSim's header: 36 bytes, then the guid
  const std::string serialized = saved.substr(36 + guid_length);
  ASSERT_EQ(serialized.compare(0, 8, "HRWFMUST"), 0);
  const std::string earlier = file("earlier.state", "HRWFMUST" + saved.substr(8));
  const std::string bytes = file("serialized.state", serialized);
  for (const char* model : {GYREX_FMU, GYREX_LIBRARY}) {
    SCOPED_TRACE(model);
    const SimResult r = run_sim({model, "--load-state", bytes});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is a state serialized by an FMU (fmi2SerializeFMUstate), not a state file saved by "
                         "harrowSim"),
              std::string::npos)
        << r.err;
  }
  const SimResult r = run_sim({GYREX_FMU, "--load-state", earlier, "-p", "gyrex,joystickCmd"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out).back(), "1,12,12");
}

}  // namespace
}  // namespace harrow::test
