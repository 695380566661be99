// harrowSim run as a program on both model libraries; its CSV output checked.

#include "model_library.h"
#include "variables.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace harrow::test {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string output;  // standard output and error
};

std::string quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Result runSim(const std::vector<std::string>& args, const std::string& stdinFile = "") {
  std::string command = quoted(HARROWSIM_PROGRAM);
  for (const std::string& a : args)
    command += " " + quoted(a);
  if (!stdinFile.empty())
    command += " < " + quoted(stdinFile);
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return {-1, "popen failed"};
  std::string output;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    out.push_back(line);
  return out;
}

class HarrowSim : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("harrowsim_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string file(const std::string& name, const std::string& content) const {
    const fs::path path = dir / name;
    std::ofstream(path) << content;
    return path.string();
  }

  fs::path dir;
};

TEST_F(HarrowSim, RateModelFollowsTheInputRowsCycleByCycle) {
  const std::string inputs = file("sweep.csv",
                                  "joystickCmd, onButtonIsPressed\n"
                                  "-40,true\n"
                                  "-25,\n"  // an empty cell keeps the value
                                  "0,\n"
                                  "15.5,\n"
                                  "25,false\n");
  const Result r =
      runSim({GYREX_LIBRARY, "--inputs", inputs, "--print", "gyrex,mode,leftWarning,rightWarning"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> expected = {
      "cycle,gyrex,mode,leftWarning,rightWarning", "1,-25.0,Gyrex::failsoft,true,false",
      "2,-25.0,Gyrex::failsoft,true,false",        "3,0.0,Gyrex::nominal,false,false",
      "4,15.5,Gyrex::nominal,false,true",          "5,25.0,Gyrex::off,false,true",
  };
  EXPECT_EQ(lines(r.output), expected);
}

TEST_F(HarrowSim, FusionModelReadsArraysWholeOrByElement) {
  const std::string inputs = file("elements.csv", "input1[0],input1[9]\n,\n-7,\n,-100\n");
  const Result r = runSim({"FUSION__probe", "--set", "input1=(5, 3, 9, 3, 7, 8, 6, 4, 10, 12)", "--inputs",
                           inputs, "--cycles", "4", "--print", "output3,input1,output4"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> out = lines(r.output);
  ASSERT_EQ(out.size(), 5u) << r.output;
  EXPECT_EQ(out[0], "cycle,output3,input1,output4");
  const char* rows[] = {
      "1,3,\"(5, 3, 9, 3, 7, 8, 6, 4, 10, 12)\",", "2,-7,\"(-7, 3, 9, 3, 7, 8, 6, 4, 10, 12)\",",
      "3,-100,\"(-7, 3, 9, 3, 7, 8, 6, 4, 10, -100)\",",
      "4,-100,\"(-7, 3, 9, 3, 7, 8, 6, 4, 10, -100)\",",  // past the last row: values kept
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(out[i + 1].rfind(rows[i], 0), 0u) << out[i + 1];
    // The real prints with every digit: it reads back as the very same double.
    EXPECT_EQ(std::stod(out[i + 1].substr(std::string(rows[i]).size())), (326.2 + 325.6) / 2.0);
  }
}

TEST_F(HarrowSim, ListsEveryVariableOfTheMappingTables) {
  struct Case {
    const char* library;
    std::vector<std::string> someLines;
  };
  const Case cases[] = {
      {GYREX_LIBRARY,
       {"gyrex\toutput\tR", "onButtonIsPressed\tinput\tB",
        "mode\toutput\tE|Gyrex::off|off|Gyrex::nominal|nominal|Gyrex::failsoft|failsoft",
        "Gyrex::GyrexMode 1/math::Abs 1/_L1\tlocal\tB",
        "Gyrex::GyrexCalculate 1/slopekit::LimiterSymmetrical 1/Upper_limit\tlocal\tR"}},
      {FUSION_LIBRARY,
       {"input1\tinput\t(I,I,I,I,I,I,I,I,I,I)", "input1[9]\telement\tI", "_L2\tlocal\t(R,R,R,R)",
        "FUSION::median 5/FUSION::min 1/FUSION::min_2 1[9]/acc_out\toutput\tI",
        "FUSION::meanInt@FUSION::mean 4/m\toutput\tI"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    const Result r = runSim({c.library, "--list"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> out = lines(r.output);
    for (const std::string& line : c.someLines) {
      EXPECT_NE(std::find(out.begin(), out.end(), line), out.end()) << line;
    }
    std::string error;
    auto library = sim::ModelLibrary::open(c.library, RTLD_NOW | RTLD_LOCAL, error);
    ASSERT_NE(library, nullptr) << error;
    const std::vector<sim::Variable> variables = sim::collectVariables(*library->api().getMapping());
    ASSERT_EQ(out.size(), variables.size());
    for (std::size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(out[i].substr(0, out[i].find('\t')), variables[i].path);
  }
}

TEST_F(HarrowSim, SavedStateComesBackInALaterRun) {
  const std::string state = (dir / "state.bin").string();
  Result r = runSim({GYREX_LIBRARY, "-s", "joystickCmd=30", "-s", "onButtonIsPressed=true", "-n", "1",
                     "--save-state", state});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(fs::file_size(state), 8u + 64u + 368u);

  r = runSim({GYREX_LIBRARY, "--load-state", state, "-p", "gyrex,mode,joystickCmd"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(lines(r.output).back(), "1,25.0,Gyrex::failsoft,30.0");

  r = runSim({GYREX_LIBRARY, "-p", "gyrex,mode"});
  EXPECT_EQ(lines(r.output).back(), "1,0.0,Gyrex::off") << "without the state the inputs start at zero";

  r = runSim({FUSION_LIBRARY, "--load-state", state});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("saved from another model"), std::string::npos) << r.output;

  fs::resize_file(state, 8u + 64u + 100u);
  r = runSim({GYREX_LIBRARY, "--load-state", state});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("does not hold a whole state"), std::string::npos) << r.output;
}

TEST_F(HarrowSim, MistakesAreExplainedAndNothingRuns) {
  const std::string ragged = file("ragged.csv", "joystickCmd,onButtonIsPressed\n1,true\n2\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{GYREX_LIBRARY, "-s", "joystickCmd=abc"}, 1, "\"abc\" is not a value of joystickCmd"},
      {{GYREX_LIBRARY, "-s", "joystickCmd=1.5x"}, 1, "is not a value of joystickCmd"},
      {{GYREX_LIBRARY, "-s", "mode=sideways"}, 1, "is not a value of mode"},
      {{GYREX_LIBRARY, "-p", "gyrex,nothing"}, 1, "no variable nothing"},
      {{GYREX_LIBRARY, "-i", ragged}, 1, "row 2: 1 fields, the header has 2"},
      {{GYREX_LIBRARY, "-i", (dir / "missing.csv").string()}, 1, "cannot read"},
      {{(dir / "none.so").string()}, 1, "none.so"},
      {{GYREX_LIBRARY, "--cycles", "-3"}, 2, "--cycles expects a count"},
      {{GYREX_LIBRARY, "--frobnicate"}, 2, "unknown option --frobnicate"},
      {{}, 2, "no model given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Result r = runSim(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("cycle,"), std::string::npos) << "no cycle may run after a mistake";
  }
}

TEST_F(HarrowSim, InputsCanComeFromStandardInput) {
  const std::string inputs = file("stdin.csv", "joystickCmd\n-40\n40\n");
  const Result r = runSim({GYREX_LIBRARY, "-i", "-", "-s", "onButtonIsPressed=1.0", "-p", "gyrex"}, inputs);
  EXPECT_EQ(r.status, 1) << "1.0 is no boolean: " << r.output;
  const Result ok =
      runSim({GYREX_LIBRARY, "-i", "-", "-s", "onButtonIsPressed=T", "-p", "gyrex,mode"}, inputs);
  ASSERT_EQ(ok.status, 0) << ok.output;
  const std::vector<std::string> expected = {"cycle,gyrex,mode", "1,-25.0,Gyrex::failsoft",
                                             "2,25.0,Gyrex::failsoft"};
  EXPECT_EQ(lines(ok.output), expected);
}

}  // namespace
}  // namespace harrow::test
