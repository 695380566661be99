// harrowSim run as a program on the model libraries: its CSV output, its options and the
// messages it gives for the mistakes a user makes.

#include "lookup.h"
#include "model_library.h"
#include "options.h"
#include "sim_runner.h"
#include "state_file.h"
#include "variables.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace harrow::test {
namespace {

namespace fs = std::filesystem;

// Runs the harrowSim program through run_sim on the rate model (GYREX_LIBRARY), the fusion model
// and a library with broken tables, and checks the CSV it prints, its exit status and its standard
// error. Each test writes its inputs into the SimFolder directory with file and path, passes
// arguments, and compares the output line by line. The tests expect status 2 where an option's own
// form is wrong and status 1 where a value, file, model or write fails. A few tests call the
// library directly (parse_options, search_folders, encode_state, state_checksum, ModelLibrary with
// collect_variables) to compare with what the program prints. contains is a plain substring test
// used on the captured streams.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string column(const std::string& line, std::size_t k) {
  const std::vector<std::string> f = fields(line);
  return k < f.size() ? f[k] : "<none>";
}

// The values of one printed column, rows after the header.
std::vector<std::string> column_values(const std::string& csv, std::size_t k) {
  std::vector<std::string> values;
  const std::vector<std::string> rows = lines(csv);
  // Row 0 is the "cycle,..." header; for "cycle,joystickCmd\n1,1\n2,2" and k=1 the result is
  // {"1","2"}.
  for (std::size_t i = 1; i < rows.size(); ++i)
    values.push_back(column(rows[i], k));
  return values;
}

// Adds nothing to SimFolder; the tests use its folder helpers file, path and dir_, and run_sim,
// through this name.
class HarrowSim : public SimFolder {};

// ---- What the tool does ------------------------------------------------------------------

TEST_F(HarrowSim, RateModelFollowsTheInputRowsCycleByCycle) {
  // The header has a space before onButtonIsPressed, which the tool trims. Cycle 1 gives -40 with
  // the button pressed; the expected rows show gyrex as -25 there, and mode turning to off once
  // the button reads false in cycle 5.
  const std::string inputs = file("sweep.csv",
                                  "joystickCmd, onButtonIsPressed\n"
                                  "-40,true\n"
                                  "-25,\n"  // an empty cell keeps the value
                                  "0,\n"
                                  "15.5,\n"
                                  "25,false\n");
  // The cycle number always leads each row, followed by the --print columns in the order given.
  const SimResult r =
      run_sim({GYREX_LIBRARY, "--inputs", inputs, "--print", "gyrex,mode,leftWarning,rightWarning"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> expected = {
      "cycle,gyrex,mode,leftWarning,rightWarning", "1,-25,Gyrex::failsoft,true,false",
      "2,-25,Gyrex::failsoft,true,false",          "3,0,Gyrex::nominal,false,false",
      "4,15.5,Gyrex::nominal,false,true",          "5,25,Gyrex::off,false,true",
  };
  EXPECT_EQ(lines(r.out), expected);
}

TEST_F(HarrowSim, FusionModelReadsArraysWholeOrByElement) {
  // Row 1 leaves both cells empty so the --set array stands, row 2 sets only element 0 to -7, row
  // 3 sets only element 9 to -100; the other elements keep their values.
  const std::string inputs = file("elements.csv", "input1[0],input1[9]\n,\n-7,\n,-100\n");
  const SimResult r =
      run_sim({"FUSION__probe", "--set", "input1=(5, 3, 9, 3, 7, 8, 6, 4, 10, 12)", "--inputs", inputs,
               "--cycles", "4", "--print", "output3,input1,output4", "--real-format", "%.17g"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> out = lines(r.out);
  ASSERT_EQ(out.size(), 5u) << r.out;
  EXPECT_EQ(out[0], "cycle,output3,input1,output4");
  const char* rows[] = {
      "1,3,\"(5, 3, 9, 3, 7, 8, 6, 4, 10, 12)\",", "2,-7,\"(-7, 3, 9, 3, 7, 8, 6, 4, 10, 12)\",",
      "3,-100,\"(-7, 3, 9, 3, 7, 8, 6, 4, 10, -100)\",",
      "4,-100,\"(-7, 3, 9, 3, 7, 8, 6, 4, 10, -100)\",",  // past the last row: values kept
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // rfind with position 0 only matches at the start of the line, so this is a prefix test; the
    // part after the prefix is output4, checked as a number below.
    ASSERT_EQ(out[i + 1].rfind(rows[i], 0), 0u) << out[i + 1];
    // With every digit asked for, the real reads back as the very same double.
    EXPECT_EQ(std::stod(out[i + 1].substr(std::string(rows[i]).size())), (326.2 + 325.6) / 2.0);
  }
}

// The listing has one tab-separated line per variable: path, kind (input, output, local, element)
// and a type code; an enumeration's code lists each value's qualified and short name after E.
TEST_F(HarrowSim, ListsEveryVariableOfTheMappingTablesUnderAHeader) {
  struct Case {
    const char* library;
    std::vector<std::string> some_lines;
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
    const SimResult r = run_sim({c.library, "--list"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out = lines(r.out);
    // An explanation of kinds and type codes, then the header line, then one line a variable.
    const auto header = std::find(out.begin(), out.end(), "path\tkind\ttype");
    ASSERT_NE(header, out.end()) << r.out;
    // Only the text before the header is searched for the code explanations, so type codes in the
    // variable lines cannot satisfy these checks.
    const std::string explanation(r.out.substr(0, r.out.find("path\tkind\ttype")));
    for (const char* code : {"R real", "I 32-bit integer", "B boolean", "E|", "(T,T,...) array", "element"})
      EXPECT_TRUE(contains(explanation, code)) << code;
    // Drops everything up to and including the header, leaving exactly the variable lines for the
    // count check.
    out.erase(out.begin(), header + 1);
    for (const std::string& line : c.some_lines)
      EXPECT_NE(std::find(out.begin(), out.end(), line), out.end()) << line;
    std::string error;
    // Opens the same library in this process; RTLD_NOW resolves every symbol at load and
    // RTLD_LOCAL keeps them out of the global namespace.
    auto library = sim::ModelLibrary::open(c.library, RTLD_NOW | RTLD_LOCAL, error);
    ASSERT_NE(library, nullptr) << error;
    const std::vector<sim::Variable> variables = sim::collect_variables(*library->api().get_mapping());
    // Same count and, below, the same order: the first field of listed line i is the path of
    // variable i, so the listing neither adds, drops nor reorders variables.
    ASSERT_EQ(out.size(), variables.size());
    for (std::size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(out[i].substr(0, out[i].find('\t')), variables[i].path);
  }
}

TEST_F(HarrowSim, SavedStateComesBackInALaterRun) {
  const std::string state = path("state.bin");
  SimResult r = run_sim({GYREX_LIBRARY, "-s", "joystickCmd=30", "-s", "onButtonIsPressed=true", "-n", "1",
                         "--save-state", state});
  ASSERT_EQ(r.status, 0) << r.err;
  // The file is the fixed header followed by the model's dump, whose size for the rate model is
  // fixed.
  EXPECT_EQ(fs::file_size(state), sim::kStateHeaderSize + 368u);

  // No -s is given, so joystickCmd prints 30 only because the saved state brought it back; gyrex
  // reads 25 for it.
  r = run_sim({GYREX_LIBRARY, "--load-state", state, "-p", "gyrex,mode,joystickCmd"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out).back(), "1,25,Gyrex::failsoft,30");

  r = run_sim({GYREX_LIBRARY, "-p", "gyrex,mode"});
  EXPECT_EQ(lines(r.out).back(), "1,0,Gyrex::off") << "without the state the inputs start at zero";

  // The rate model's state is refused by the fusion model, stopping the run with status 1.
  r = run_sim({FUSION_LIBRARY, "--load-state", state});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "saved from another model")) << r.err;

  // Cuts the body short of the full dump after the header, so the size check refuses the file.
  fs::resize_file(state, sim::kStateHeaderSize + 100u);
  r = run_sim({GYREX_LIBRARY, "--load-state", state});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "does not hold a whole state")) << r.err;
}

TEST_F(HarrowSim, InputsCanComeFromStandardInput) {
  const std::string inputs = file("stdin.csv", "joystickCmd\n-40\n40\n");
  // "-" as the inputs name reads the CSV from standard input, which run.stdin_file feeds to the
  // program.
  SimRun run{{GYREX_LIBRARY, "-i", "-", "-s", "onButtonIsPressed=1.0", "-p", "gyrex"}};
  run.stdin_file = inputs;
  EXPECT_EQ(run_sim(run).status, 1) << "1.0 is no boolean";
  // The same run with 1 for the button passes; rows -40 and 40 come out as -25 and 25 in cycles 1
  // and 2.
  run.args = {GYREX_LIBRARY, "-i", "-", "-s", "onButtonIsPressed=1", "-p", "gyrex,mode"};
  const SimResult ok = run_sim(run);
  ASSERT_EQ(ok.status, 0) << ok.err;
  const std::vector<std::string> expected = {"cycle,gyrex,mode", "1,-25,Gyrex::failsoft",
                                             "2,25,Gyrex::failsoft"};
  EXPECT_EQ(lines(ok.out), expected);
}

// ---- Mistakes: each stops the run before any cycle, with a message ------------------------

struct Mistake {
  // The program arguments, the exit status expected and a part of the message expected on standard
  // error.
  std::vector<std::string> args;
  int status;
  std::string message;
};

// For each case checks the status, that standard error holds the message, that nothing starting a
// table reached standard output and that the message stays short.
void expect_refused(const std::vector<Mistake>& cases) {
  for (const Mistake& c : cases) {
    SCOPED_TRACE(c.message);
    const SimResult r = run_sim(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    // Every table begins with the "cycle" header, so its absence shows no table was started.
    EXPECT_FALSE(contains(r.out, "cycle")) << "no cycle may run after a mistake: " << r.out;
    EXPECT_LT(r.err.size(), 400u) << "a message, not a flood: " << r.err;
  }
}

TEST_F(HarrowSim, CommandLineMistakesAreExplained) {
  // Row 2 counts from the first line after the header: "1,true" is row 1 and "2", with one field,
  // is row 2.
  const std::string ragged = file("ragged.csv", "joystickCmd,onButtonIsPressed\n1,true\n2\n");
  // A value of " " for --serve counts as no value, "-lx" is not split into short options, and
  // --serve with an address but no --panel is refused.
  expect_refused({
      {{GYREX_LIBRARY, "-s", "joystickCmd=abc"}, 1, "\"abc\" is not a value of joystickCmd"},
      {{GYREX_LIBRARY, "-s", "joystickCmd=1.5x"}, 1, "is not a value of joystickCmd"},
      {{GYREX_LIBRARY, "-s", "joystickCmd"}, 2, "--set expects PATH=VALUE"},
      {{GYREX_LIBRARY, "-p", "gyrex,nothing"}, 1, "no variable nothing"},
      {{GYREX_LIBRARY, "-i", ragged}, 1, "row 2: 1 fields, the header has 2"},
      {{path("none.so")}, 1, "none.so"},
      {{GYREX_LIBRARY, "--cycles", "-3"}, 2, "--cycles expects a count"},
      {{GYREX_LIBRARY, "--frobnicate"}, 2, "unknown option --frobnicate"},
      {{GYREX_LIBRARY, "--time=yes"}, 2, "--time takes no value"},
      {{GYREX_LIBRARY, "-lx"}, 2, "unknown option -lx"},
      {{GYREX_LIBRARY, "--output"}, 2, "--output needs a value"},
      {{GYREX_LIBRARY, GYREX_LIBRARY}, 2, "more than one model"},
      {{}, 2, "no model given"},
      {{GYREX_LIBRARY, "--serve", "8080"}, 2, "--serve serves the panel to web browsers: it needs a panel"},
      {{GYREX_LIBRARY, "--serve-view-only"}, 2, "--serve-view-only serves the panel to web browsers"},
      {{GYREX_LIBRARY, "--panel", FAKE_PANEL_LIBRARY, "--serve"}, 2, "--serve needs a value"},
      {{GYREX_LIBRARY, "--panel", FAKE_PANEL_LIBRARY, "--serve", " "}, 2, "--serve needs a value"},
      {{GYREX_LIBRARY, "--panel", FAKE_PANEL_LIBRARY, "--serve-view-only=1"},
       2,
       "--serve-view-only takes no value"},
  });
}

// What the serving options give the run: an address and the view-only choice, only with a panel.
TEST(HarrowSimOptions, ServeTakesAnAddressAndViewOnlyWithAPanel) {
  struct Case {
    std::vector<const char*> args;
    std::string address;
    bool view_only;
  };
  // --serve takes its address after "=" or as the next argument, and its place relative to --panel
  // does not matter; without --serve the address is empty.
  const Case cases[] = {
      {{"m", "--panel", "p"}, "", false},
      {{"m", "--panel", "p", "--serve", "8080"}, "8080", false},
      {{"m", "--serve=0.0.0.0:0", "--panel", "p"}, "0.0.0.0:0", false},
      {{"m", "--panel", "p", "--serve-view-only"}, "", true},
      {{"m", "--panel", "p", "--serve", "[::1]:9", "--serve-view-only"}, "[::1]:9", true},
  };
  for (const Case& c : cases) {
    // parse_options takes argc and argv as main receives them, so the program name goes first.
    std::vector<const char*> argv = {"harrowSim"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(argv));
    std::string error;
    // On failure the result is empty and error holds the message, which the assertion prints.
    const auto options = sim::parse_options(static_cast<int>(argv.size()), argv.data(), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->serve, c.address);
    EXPECT_EQ(options->serve_view_only, c.view_only);
  }
}

// A one-column row that is empty, blank or "" keeps the value for its cycle: later rows stay in
// their own cycles.
TEST_F(HarrowSim, EmptyRowOfAOneColumnFileIsACycleThatKeepsTheValue) {
  // The five rows are: nothing, spaces, a quoted empty cell, a tab and a carriage return.
  for (const char* empty_row : {"", "   ", "\"\"", "\t", "\r"}) {
    SCOPED_TRACE(std::string("row ") + empty_row);
    const std::string inputs = file("one.csv", std::string("joystickCmd\n-40\n") + empty_row + "\n10\n");
    const SimResult r =
        run_sim({GYREX_LIBRARY, "-i", inputs, "-s", "onButtonIsPressed=true", "-p", "joystickCmd"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The empty row is still cycle 2 and keeps -40; 10 lands in cycle 3, so the empty row was not
    // skipped.
    const std::vector<std::string> expected = {"cycle,joystickCmd", "1,-40", "2,-40", "3,10"};
    EXPECT_EQ(lines(r.out), expected);
  }
  // With two columns an empty line is no row of kept values: row 2, the blank line, is refused.
  const std::string two_columns = file("two.csv", "joystickCmd,onButtonIsPressed\n1,true\n\n2,\n");
  expect_refused({{{GYREX_LIBRARY, "-i", two_columns}, 1, "row 2 is empty, the header has 2 columns"}});
}

// Output that cannot be written is a failure, whichever output it is.
TEST_F(HarrowSim, FailedWritesAreReportedWithAFailingStatus) {
  // stdout_file becomes the program's standard output; /dev/full opens but every write to it fails
  // with "No space left on device".
  struct Case {
    std::vector<std::string> args;
    std::string stdout_file;
    std::string message;
  };
  // --help fails too when its text cannot be written, and -o to a folder that does not exist fails
  // on opening, both with status 1.
  const Case cases[] = {
      {{GYREX_LIBRARY, "-n", "3"}, "/dev/full", "cannot write standard output: No space left on device"},
      {{GYREX_LIBRARY, "--list"}, "/dev/full", "cannot write standard output: No space left on device"},
      {{"--help"}, "/dev/full", "cannot write standard output"},
      {{GYREX_LIBRARY, "-o", "/dev/full"}, "", "cannot write /dev/full: No space left on device"},
      {{GYREX_LIBRARY, "-o", "/nonexistent/out.csv"}, "", "cannot write /nonexistent/out.csv: No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    SimRun run{c.args};
    run.stdout_file = c.stdout_file;
    const SimResult r = run_sim(run);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
  }
}

// Every cell of the inputs and the state path are checked before the first cycle; a failed run
// leaves no state file, not even a temporary one.
TEST_F(HarrowSim, BadValuesAnywhereInTheInputsStopTheRunBeforeItStarts) {
  // Only row 4 holds a bad value, so a run checking rows as it went would print rows 1 to 3 first;
  // the empty output below shows all rows are checked before the first cycle.
  const std::string late = file("late.csv", "joystickCmd,onButtonIsPressed\n1,true\n2,\n3,\n4,maybe\n");
  const std::string state = path("state.bin");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{GYREX_LIBRARY, "-i", late}, "late.csv row 4: \"maybe\" is not a value of onButtonIsPressed"},
      {{GYREX_LIBRARY, "-i", late, "--save-state", state}, "row 4"},
      {{GYREX_LIBRARY, "--save-state", path("missing/state.bin")},
       "cannot write " + path("missing/state.bin")},
      {{GYREX_LIBRARY, "--save-state", state, "-s", "mode=off"}, "mode is an output of the model"},
      {{GYREX_LIBRARY, "--save-state", dir_.string()}, "cannot write " + dir_.string() + ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const SimResult r = run_sim(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_EQ(r.out, "") << "no output before the check is done";
    // After each case the folder may hold only late.csv: state.bin, the missing folder and any
    // temporary file were never created.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_))
      left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"late.csv"}) << "no state and no temporary file";
  }
}

TEST_F(HarrowSim, BooleansAreTrueFalseOneOrZero) {
  struct Case {
    const char* text;
    const char* printed;  // null: refused
  };
  const Case cases[] = {
      {"true", "true"},    {"false", "false"}, {"1", "true"},           {"0", "false"},    {" true ", "true"},
      {"tomato", nullptr}, {"f", nullptr},     {"T", nullptr},          {"TRUE", nullptr}, {"1.0", nullptr},
      {"2", nullptr},      {"", nullptr},      {"true false", nullptr},
  };
  for (const Case& c : cases) {
    for (const bool via_csv : {false, true}) {
      // An empty cell keeps the value, so the empty text can only be refused through --set.
      if (via_csv && std::string(c.text).empty())
        continue;  // an empty cell keeps the value
      SCOPED_TRACE(std::string(c.text) + (via_csv ? " in a CSV cell" : " by --set"));
      // The cell is quoted so that the spaces of " true " and "true false" reach the value parser
      // as written; the file is written for both paths and read only by the CSV one.
      const std::string cell = file("b.csv", std::string("onButtonIsPressed\n\"") + c.text + "\"\n");
      const SimResult r = via_csv ? run_sim({GYREX_LIBRARY, "-i", cell, "-p", "onButtonIsPressed"})
                                  : run_sim({GYREX_LIBRARY, "-s", std::string("onButtonIsPressed=") + c.text,
                                             "-p", "onButtonIsPressed"});
      if (c.printed != nullptr) {
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lines(r.out).back(), std::string("1,") + c.printed);
      } else {
        EXPECT_EQ(r.status, 1) << r.out;
        // Every refusal names the four spellings that are accepted.
        EXPECT_TRUE(contains(r.err, "true, false, 1 or 0")) << r.err;
      }
    }
  }
}

// Writes a state file of this format around `dump` with the rate model's checksums.
std::string forge_state(const std::vector<char>& dump) {
  // Opens the rate model to read its model and types checksums and wraps dump in a header with
  // them, so a forged file differs from a saved one only where the dump was changed.
  std::string error;
  auto library = sim::ModelLibrary::open(GYREX_LIBRARY, RTLD_NOW | RTLD_LOCAL, error);
  return sim::encode_state(library->api().get_check_sum(), library->api().get_types_check_sum(), dump);
}

TEST_F(HarrowSim, StateFilesCarryAVersionAndAChecksumOfTheirBody) {
  EXPECT_EQ(sim::state_checksum("123456789", 9), 0xCBF43926u) << "the CRC-32 check value";

  const std::string state = path("state.bin");
  // Saves after one run with joystickCmd 12, the value every loading case below must print for
  // gyrex.
  ASSERT_EQ(
      run_sim({GYREX_LIBRARY, "-s", "joystickCmd=12", "-s", "onButtonIsPressed=1", "--save-state", state})
          .status,
      0);
  std::ifstream in(state, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(good.size(), sim::kStateHeaderSize + 368u);
  // The file starts with the 8-byte magic "HRWSTATE".
  ASSERT_EQ(good.compare(0, 8, "HRWSTATE"), 0);

  // Where the rate model keeps its mode in the dump: after the 16 bytes of inputs, at the
  // variable's offset in the context.
  std::string error;
  auto library = sim::ModelLibrary::open(GYREX_LIBRARY, RTLD_NOW | RTLD_LOCAL, error);
  ASSERT_NE(library, nullptr) << error;
  const auto variables = sim::collect_variables(*library->api().get_mapping());
  // The symbol outputs_ctx is the start of the model's context; mode's address minus it is mode's
  // offset there.
  const auto* context = static_cast<const unsigned char*>(library->symbol("outputs_ctx"));
  const std::size_t mode_offset =
      16 + static_cast<std::size_t>(sim::find_variable(variables, "mode")->address - context);
  const std::vector<char> dump(good.begin() + sim::kStateHeaderSize, good.end());

  struct Case {
    std::string name;
    std::string content;
    std::string message;  // empty: loads
  };
  std::string flipped = good;
  // Flips one bit of a body byte while the header still holds the old checksum.
  flipped[sim::kStateHeaderSize + 3] ^= 0x10;
  // Builds an older layout: the magic "HRWSTAT1", 64 bytes taken from offset 20 of the good
  // header, then the same body.
  std::string format1 = "HRWSTAT1" + good.substr(20, 64) + good.substr(sim::kStateHeaderSize);
  std::string format3 = good;
  // Byte 8, just after the magic, holds the format number; the expected message shows this
  // harrowSim reads 2.
  format3[8] = 3;
  std::vector<char> bad_boolean = dump;
  bad_boolean[8] = 7;  // onButtonIsPressed
  std::vector<char> bad_enum = dump;
  // Puts 9 where the model keeps mode, a value the loader is expected to refuse for it.
  bad_enum[mode_offset] = 9;
  // forged.bin loading shows forge_state writes what the saver writes, so the boolean and enum
  // cases fail only on their values, not on their checksums.
  const Case cases[] = {
      {"good.bin", good, ""},
      {"forged.bin", forge_state(dump), ""},
      {"flipped.bin", flipped, "flipped.bin is damaged: the checksum of its body does not match"},
      {"format1.bin", format1, "format1.bin is a state of the older format 1"},
      {"format3.bin", format3, "format3.bin is a state of format 3, this harrowSim reads format 2"},
      {"boolean.bin", forge_state(bad_boolean), "boolean.bin holds no valid value for onButtonIsPressed"},
      {"enum.bin", forge_state(bad_enum), "enum.bin holds no valid value for mode"},
      {"text.bin", "hello", "text.bin is not a saved harrowSim state"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each content goes into its own named file, so each message can be checked for the name of
    // its file.
    const SimResult r = run_sim({GYREX_LIBRARY, "--load-state", file(c.name, c.content), "-p", "gyrex"});
    if (c.message.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(lines(r.out).back(), "1,12");
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(contains(r.err, c.message)) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
}

// A third-party model whose tables loop or fan out is refused quickly, and one with a nameless
// entry is refused instead of crashing the tool.
TEST_F(HarrowSim, MalformedMappingTablesAreRefused) {
  // MALFORMED_TABLES selects which broken table set the library gives; both --list and a one-cycle
  // run must walk the tables and refuse them.
  struct Case {
    const char* tables;
    const char* message;
  };
  const Case cases[] = {
      {"cycle", "scope \"Pkg::A/ A\" refers back to itself"},
      {"fanout", "more than 200000 scope visits"},
      {"noname", "entry 1 of scope \"Pkg::Root/ Root\" has no name"},
      {"nullentries", "scope \"Pkg::N/ N\" has no entries"},
  };
  for (const Case& c : cases) {
    for (const char* option : {"--list", "-n1"}) {
      SCOPED_TRACE(std::string(c.tables) + " " + option);
      SimRun run{{MALFORMED_LIBRARY, option}};
      run.env = {{"MALFORMED_TABLES", c.tables}};
      // A looping or fanning walk shows up as timed_out instead of blocking the suite; the fanout
      // case expects the walk to stop after 200000 scope visits.
      run.timeout_seconds = 30;
      const SimResult r = run_sim(run);
      ASSERT_FALSE(r.timed_out);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_TRUE(contains(r.err, "the mapping tables are malformed")) << r.err;
      EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
  }
}

TEST_F(HarrowSim, NamesAndValuesAreTrimmedAndProblemsNamed) {
  // The file starts with a UTF-8 byte order mark, which must not become part of the first name;
  // the quoted name's leading space is trimmed too.
  const std::string bom = file("bom.csv", "\xEF\xBB\xBFjoystickCmd , \" onButtonIsPressed\"\n 12 , true \n");
  const SimResult trimmed =
      run_sim({GYREX_LIBRARY, "-i", bom, "-p", " gyrex , mode", "-s", " joystickCmd = 3 "});
  ASSERT_EQ(trimmed.status, 0) << trimmed.err;
  // The --set value 3 is overridden by the CSV's 12 in cycle 1, so gyrex prints 12.
  EXPECT_EQ(lines(trimmed.out), (std::vector<std::string>{"cycle,gyrex,mode", "1,12,Gyrex::nominal"}));

  // Values and names this long are shortened in messages to their length, as "(5001 characters)",
  // which keeps standard error under the 400-byte limit of expect_refused.
  const std::string huge(5000, '7');
  fs::create_directories(dir_ / "folder");
  const std::string unreadable = file("unreadable.csv", "joystickCmd\n1\n");
  fs::permissions(unreadable, fs::perms::none);
  // Root reads the file despite the cleared permissions, so that case is added only for other
  // users.
  const bool root = geteuid() == 0;  // root reads any file
  std::vector<Mistake> cases = {
      {{GYREX_LIBRARY, "-p", "gyrex,"}, 2, "--print \"gyrex,\" has an empty name"},
      {{GYREX_LIBRARY, "-p", "gyrex,,mode"}, 2, "has an empty name"},
      {{GYREX_LIBRARY, "-p", ","}, 2, "has an empty name"},
      {{GYREX_LIBRARY, "-s", "joystickCmd=" + huge + "x"},
       1,
       "(5001 characters)\" is not a value of joystickCmd"},
      {{GYREX_LIBRARY, "-p", huge}, 1, "(5000 characters) (see --list)"},
      {{GYREX_LIBRARY, "-i", path("folder")}, 1, "cannot read " + path("folder") + ": Is a directory"},
      {{GYREX_LIBRARY, "-i", path("nothing.csv")},
       1,
       "cannot read " + path("nothing.csv") + ": No such file"},
      {{GYREX_LIBRARY, "--load-state", path("nothing.bin")}, 1, "No such file or directory"},
      {{GYREX_LIBRARY, "-i", file("blank.csv", "joystickCmd,\n1,2\n")}, 1, "column 2 has no name"},
  };
  if (!root)
    cases.push_back(
        {{GYREX_LIBRARY, "-i", unreadable}, 1, "cannot read " + unreadable + ": Permission denied"});
  expect_refused(cases);
}

TEST_F(HarrowSim, OnlyInputsCanBeSetAndEachOnlyOnce) {
  const std::string rows = file("rows.csv", "joystickCmd\n1\n2\n3\n4\n5\n");
  // Names in a header are compared after trimming, so " joystickCmd" repeats column 1; outputs,
  // locals and elements of locals cannot be inputs, in a CSV header or by --set.
  expect_refused({
      {{GYREX_LIBRARY, "-i", file("dup.csv", "joystickCmd, joystickCmd\n1,2\n")},
       1,
       "dup.csv column 2 repeats joystickCmd (column 1)"},
      {{GYREX_LIBRARY, "-i", file("out.csv", "gyrex\n1\n")}, 1, "gyrex is an output of the model"},
      {{GYREX_LIBRARY, "-i", file("local.csv", "Gyrex::GyrexMode 1/_L1\n1\n")},
       1,
       "Gyrex::GyrexMode 1/_L1 is a local of the model"},
      {{FUSION_LIBRARY, "-i", file("element.csv", "_L2[1]\n1\n")}, 1, "_L2[1] is an element of a local"},
      {{GYREX_LIBRARY, "-s", "gyrex=1"}, 1, "--set gyrex: gyrex is an output of the model"},
      {{GYREX_LIBRARY, "-s", "leftWarning=true"}, 1, "only inputs can be set"},
  });
  // rows.csv has five rows but -n 3 runs three cycles; the run still succeeds and only warns on
  // standard error.
  const SimResult r = run_sim({GYREX_LIBRARY, "-i", rows, "-n", "3", "-p", "joystickCmd"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(column_values(r.out, 1), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_TRUE(contains(r.err, "rows.csv has 5 rows; --cycles 3 runs only the first 3")) << r.err;
}

TEST_F(HarrowSim, BareModelNamesAreLookedUpOnlyInTheModelFolders) {
  fs::create_directories(dir_ / "models");
  fs::copy_file(GYREX_LIBRARY, dir_ / "Local__Model.so");
  fs::copy_file(GYREX_LIBRARY, dir_ / "models" / "Other__Model.so");
  // The folder holding the built rate model, the one searched after $HARROW_MODELS for bare names.
  const std::string build_models = fs::path(GYREX_LIBRARY).parent_path().lexically_normal().string();
  struct Case {
    std::string model;
    std::string models_folder;  // $HARROW_MODELS; empty: unset
    std::string message;        // empty: runs
  };
  // A bare name gets ".so" added and is searched in $HARROW_MODELS and then the build's folder,
  // never in the working directory: Local__Model beside the program's working directory is found
  // only as "./Local__Model.so".
  const Case cases[] = {
      {"Gyrex__Gyrex", "", ""},
      {"Gyrex__Gyrex.so", path("models"), ""},  // not in $HARROW_MODELS: the build's folder
      {"Other__Model", path("models"), ""},
      {"./Local__Model.so", "", ""},  // a path is a path
      {"Local__Model", "", "no model Local__Model.so: looked in " + build_models},
      {"Other__Model", "", "no model Other__Model.so"},
      {"Local__Model", path("models"), "looked in " + path("models") + ", " + build_models},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model + " " + c.models_folder);
    SimRun run{{c.model, "-p", "gyrex"}};
    run.working_directory = dir_.string();
    if (!c.models_folder.empty())
      run.env = {{"HARROW_MODELS", c.models_folder}};
    const SimResult r = run_sim(run);
    if (c.message.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(contains(r.err, c.message)) << r.err;
      // Each not-found message names the folders searched and mentions $HARROW_MODELS as the way
      // to add one.
      EXPECT_TRUE(contains(r.err, "$HARROW_MODELS")) << r.err;
    }
  }
  EXPECT_TRUE(contains(run_sim({"--help"}).out, "$HARROW_MODELS"));
}

// An installed harrowSim looks beside itself (so a moved prefix keeps working), one in its build
// tree in that build's folders, and never in the other's: an installed /usr/bin/harrowSim must not
// take /models for a build's folder.
TEST(HarrowSimLookup, FoldersFollowWhereTheProgramStands) {
  using sim::NameKind;
  // An installed program in /opt/h/bin searches siblings of bin; a program in its build tree
  // searches folders two levels up from its own.
  const sim::ProgramPlace installed{"/opt/h/bin", false};
  const sim::ProgramPlace built{"/src/build/default/tools/harrowsim", true};
  struct Case {
    NameKind kind;
    const char* harrow_models;  // null: unset
    sim::ProgramPlace place;
    std::vector<fs::path> folders;
  };
  // $HARROW_MODELS always comes first when set, and an empty value counts as unset; panel plugins
  // in a build are also looked for in its plugin folder.
  const Case cases[] = {
      {NameKind::kModelPlugin, nullptr, installed, {"/opt/h/lib/harrow"}},
      {NameKind::kPanelPlugin, nullptr, installed, {"/opt/h/lib/harrow"}},
      {NameKind::kFmu, nullptr, installed, {"/opt/h/share/harrow/fmus"}},
      {NameKind::kFmu, "/m", installed, {"/m", "/opt/h/share/harrow/fmus"}},
      {NameKind::kModelPlugin, "", installed, {"/opt/h/lib/harrow"}},  // empty: unset
      {NameKind::kModelPlugin, nullptr, built, {"/src/build/default/models"}},
      {NameKind::kPanelPlugin, "/m", built, {"/m", "/src/build/default/models", "/src/build/default/plugin"}},
      {NameKind::kFmu, nullptr, built, {"/src/build/default/fmus"}},
      {NameKind::kFmu, "/m", sim::ProgramPlace{}, {"/m"}},  // the program's place unknown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place.folder.string() + " " + (c.harrow_models ? c.harrow_models : "(unset)"));
    EXPECT_EQ(sim::search_folders(c.kind, c.harrow_models, c.place), c.folders);
  }
}

TEST_F(HarrowSim, HelpListsTheFoldersOfThisProgram) {
  // Two levels above the program is the build's folder; lexically_normal leaves a trailing
  // separator, so "/s/b/tools/harrowsim" gives "/s/b/" and build + "models" reads "/s/b/models".
  const std::string build =
      (fs::path(HARROWSIM_PROGRAM).parent_path() / ".." / "..").lexically_normal().string();
  SimRun run{{"--help"}};
  run.env = {{"HARROW_MODELS", path("mine")}};
  const std::string help = run_sim(run).out;
  // Each kind of name has a line in --help listing $HARROW_MODELS first and then the build's
  // folder.
  EXPECT_TRUE(contains(help, "models      " + path("mine") + ", " + build + "models\n")) << help;
  EXPECT_TRUE(contains(help, "NAME.fmu    " + path("mine") + ", " + build + "fmus\n")) << help;
}

// What the tool prints it reads back: nan and inf too, and the real format's digits.
TEST_F(HarrowSim, PrintedValuesReadBack) {
  struct Case {
    const char* text;
    const char* real_format;  // null: the model's
    const char* printed;
  };
  // Infinity and +INF are read as inf, while %G prints nan as NAN and that text is read back too;
  // without --real-format 123456.7 prints as 1.2346e+05.
  const Case cases[] = {
      {"nan", nullptr, "nan"},
      {"-nan", nullptr, "-nan"},
      {"inf", nullptr, "inf"},
      {"-inf", nullptr, "-inf"},
      {"+INF", nullptr, "inf"},
      {"Infinity", nullptr, "inf"},
      {"NAN", "%G", "NAN"},
      {"123456.7", nullptr, "1.2346e+05"},
      {"0.1", "%.17g", "0.10000000000000001"},
      {"2.5", "%+08.2f", "+0002.50"},
      {"-1e300", "%e", "-1.000000e+300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> args = {GYREX_LIBRARY, "-s", std::string("joystickCmd=") + c.text, "-p",
                                     "joystickCmd"};
    if (c.real_format != nullptr)
      args.insert(args.end(), {"--real-format", c.real_format});
    const SimResult first = run_sim(args);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string printed = column(lines(first.out).back(), 1);
    EXPECT_EQ(printed, c.printed);
    // args[2] is the --set value: the printed text is fed in as input and must print the same
    // again.
    args[2] = "joystickCmd=" + printed;
    const SimResult again = run_sim(args);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(column(lines(again.out).back(), 1), printed) << "read back as printed";
  }
  // Arrays of reals are printed and read element by element.
  const SimResult array = run_sim({FUSION_LIBRARY, "-p", "_L2", "--real-format", "%.2f"});
  ASSERT_EQ(array.status, 0) << array.err;
  EXPECT_EQ(lines(array.out).back(), "1,\"(326.20, 325.60, 638.30, 323.90)\"");
}

// ---- Options a simulation engineer expects ------------------------------------------------

TEST_F(HarrowSim, CyclesTimeAndInitialRowShapeTheTable) {
  const std::string base[] = {GYREX_LIBRARY, "-s",   "joystickCmd=10", "-s", "onButtonIsPressed=true",
                              "-p",          "gyrex"};
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> expected;
  };
  // --time adds a time column after cycle; without --period each cycle adds 0.033, with
  // --period=100 each adds 0.1. --initial-row prints cycle 0 before the first step, where gyrex
  // and time are 0; with -n0 it is the only row.
  const Case cases[] = {
      {{"--cycles=3"}, {"cycle,gyrex", "1,10", "2,10", "3,10"}},
      {{"-n3"}, {"cycle,gyrex", "1,10", "2,10", "3,10"}},
      {{"-n", "3"}, {"cycle,gyrex", "1,10", "2,10", "3,10"}},
      {{"--cycles", "2", "--time"}, {"cycle,time,gyrex", "1,0.033,10", "2,0.066,10"}},
      {{"-n2", "--time", "--period=100"}, {"cycle,time,gyrex", "1,0.1,10", "2,0.2,10"}},
      {{"-n1", "--initial-row"}, {"cycle,gyrex", "0,0", "1,10"}},
      {{"-n1", "--initial-row", "--time"}, {"cycle,time,gyrex", "0,0,0", "1,0.033,10"}},
      {{"-n0", "--initial-row"}, {"cycle,gyrex", "0,0"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args(std::begin(base), std::end(base));
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The front option tells the cases apart in a failure message.
    SCOPED_TRACE(c.options.front());
    const SimResult r = run_sim(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out), c.expected);
  }
}

TEST_F(HarrowSim, OutputGoesToTheFileNamed) {
  const std::string csv = path("out.csv");
  const SimResult r = run_sim({GYREX_LIBRARY, "-s", "joystickCmd=-3", "-o", csv, "-p", "gyrex"});
  ASSERT_EQ(r.status, 0) << r.err;
  // With -o nothing goes to standard output; the file gets the header and one row, each ending in
  // a newline.
  EXPECT_EQ(r.out, "");
  std::ifstream in(csv);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "cycle,gyrex\n1,-3\n");
}

TEST_F(HarrowSim, RealFormatMustBeOneRealConversion) {
  // One e, f or g conversion is accepted, with flags, width and precision as in %+08.2f, but
  // length modifiers, "*", %n, huge widths or precisions and a lone "%" are refused; "%%" is a
  // literal percent and counts as no conversion.
  expect_refused({
      {{GYREX_LIBRARY, "--real-format", "%d"}, 2, "not a printf format with one e, f or g conversion"},
      {{GYREX_LIBRARY, "--real-format", "%s"}, 2, "not a printf format"},
      {{GYREX_LIBRARY, "--real-format", "%n"}, 2, "not a printf format"},
      {{GYREX_LIBRARY, "--real-format", "%*f"}, 2, "not a printf format"},
      {{GYREX_LIBRARY, "--real-format", "%lf"}, 2, "not a printf format"},
      {{GYREX_LIBRARY, "--real-format", "%5000f"}, 2, "not a printf format"},
      {{GYREX_LIBRARY, "--real-format", "%.500f"}, 2, "not a printf format"},
      {{GYREX_LIBRARY, "--real-format", "%f%g"}, 2, "has 2 conversions"},
      {{GYREX_LIBRARY, "--real-format", "plain"}, 2, "has 0 conversions"},
      {{GYREX_LIBRARY, "--real-format", "100%%"}, 2, "has 0 conversions"},
      {{GYREX_LIBRARY, "--real-format", "%"}, 2, "not a printf format"},
  });
  // "%.2f%%" is one conversion followed by a literal percent: 5 prints as "5.00%".
  const SimResult r =
      run_sim({GYREX_LIBRARY, "-s", "joystickCmd=5", "-p", "gyrex", "--real-format", "%.2f%%"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out).back(), "1,5.00%");
}

}  // namespace
}  // namespace harrow::test
