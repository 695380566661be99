// harrowSim driving the rate model together with a panel library that has the display
// plug-in's seven exports over a control_panel-shaped record (a stand-in built by these tests
// that draws its "frames" inside __draw and logs what it was shown).

#include "sim_runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace harrow::test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// What the stand-in panel wrote when it was unloaded.
struct PanelLog {
  std::map<std::string, std::string> values;  // frames, violations, locked, snapshot
  struct Frame {
    int right_warning, left_warning, mode;
    float scale_angle;
    long long microseconds;
  };
  std::vector<Frame> frames;
};

PanelLog read_log(const std::string& path) {
  PanelLog log;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "frame") {
      int n;
      PanelLog::Frame f{};
      s >> n >> f.right_warning >> f.left_warning >> f.mode >> f.scale_angle >> f.microseconds;
      log.frames.push_back(f);
    } else {
      std::string rest;
      std::getline(s >> std::ws, rest);
      log.values[key] = rest;
    }
  }
  return log;
}

// A row of the CSV as name -> value, by the header.
std::vector<std::map<std::string, std::string>> table(const std::string& csv) {
  std::vector<std::map<std::string, std::string>> rows;
  const std::vector<std::string> all = lines(csv);
  if (all.empty())
    return rows;
  const std::vector<std::string> header = fields(all[0]);
  for (std::size_t i = 1; i < all.size(); ++i) {
    const std::vector<std::string> f = fields(all[i]);
    std::map<std::string, std::string> row;
    for (std::size_t k = 0; k < header.size() && k < f.size(); ++k)
      row[header[k]] = f[k];
    rows.push_back(row);
  }
  return rows;
}

int mode_number(const std::string& name) {
  return name == "Gyrex::off" ? 0 : name == "Gyrex::nominal" ? 1 : name == "Gyrex::failsoft" ? 2 : -1;
}

constexpr const char* kEverything =
    "panel.knobValue,joystickCmd,panel.toggleState,onButtonIsPressed,gyrex,panel.scaleAngle,mode,panel.mode,"
    "leftWarning,panel.leftWarning,rightWarning,panel.rightWarning";

class Cosimulation : public SimFolder {
 protected:
  SimRun panel_run(std::vector<std::string> options,
                   std::vector<std::pair<std::string, std::string>> env = {}) {
    std::vector<std::string> args = {GYREX_LIBRARY, "--panel", FAKE_PANEL_LIBRARY};
    args.insert(args.end(), options.begin(), options.end());
    env.emplace_back("FAKE_PANEL_LOG", path("panel.log"));
    SimRun run{args, env};
    run.timeout_seconds = 30;
    return run;
  }
  PanelLog log() const { return read_log(path("panel.log")); }
};

// Each cycle: the panel's outputs go to the model, the model steps, its outputs go to the
// panel, and the panel draws; the default connections join the rate model and the panel.
TEST_F(Cosimulation, DefaultConnectionsCarryValuesBothWaysEveryCycle) {
  const std::vector<float> knob = {-40, -12.5, 0, 10, 17.25, 40};
  const SimResult r =
      run_sim(panel_run({"-n", "6", "--fast", "-p", kEverything},
                        {{"FAKE_PANEL_KNOB", "-40,-12.5,0,10,17.25,40"}, {"FAKE_PANEL_TOGGLE", "1"}}));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = table(r.out);
  ASSERT_EQ(rows.size(), 6u) << r.out;
  const PanelLog panel = log();
  ASSERT_EQ(panel.frames.size(), 6u);
  EXPECT_EQ(panel.values.at("violations"), "0") << "every release by the thread that took the lock";
  EXPECT_EQ(panel.values.at("locked"), "0") << "the lock is not left held";
  for (std::size_t c = 0; c < rows.size(); ++c) {
    SCOPED_TRACE(c + 1);
    auto row = rows[c];
    // The knob value of the frame before this cycle became the joystick command.
    EXPECT_EQ(std::stof(row["panel.knobValue"]), knob[c]);
    EXPECT_EQ(row["joystickCmd"], row["panel.knobValue"]);
    EXPECT_EQ(row["panel.toggleState"], "1");
    EXPECT_EQ(row["onButtonIsPressed"], "true");
    // The model's outputs reached the panel in the same cycle, converted.
    const double gyrex = std::stod(row["gyrex"]);
    EXPECT_EQ(gyrex, std::clamp(static_cast<double>(knob[c]), -25.0, 25.0));
    EXPECT_EQ(std::stof(row["panel.scaleAngle"]), static_cast<float>(gyrex));
    EXPECT_EQ(std::stoi(row["panel.mode"]), mode_number(row["mode"]));
    EXPECT_EQ(row["panel.leftWarning"], row["leftWarning"] == "true" ? "1" : "0");
    EXPECT_EQ(row["panel.rightWarning"], row["rightWarning"] == "true" ? "1" : "0");
    // And the frame drawn at the end of the cycle showed them.
    EXPECT_EQ(panel.frames[c].scale_angle, static_cast<float>(gyrex));
    EXPECT_EQ(panel.frames[c].mode, mode_number(row["mode"]));
    EXPECT_EQ(panel.frames[c].left_warning, row["leftWarning"] == "true" ? 1 : 0);
    EXPECT_EQ(panel.frames[c].right_warning, row["rightWarning"] == "true" ? 1 : 0);
  }
  EXPECT_EQ(rows[0].at("mode"), "Gyrex::failsoft");
  EXPECT_EQ(rows[4].at("rightWarning"), "true") << "beyond 15";
}

TEST_F(Cosimulation, ValuesCrossWithTheirTypesConverted) {
  const SimResult r = run_sim(panel_run({"-n", "1", "--fast", "--real-format", "%.17g", "-p",
                                         "panel.knobValue,joystickCmd,gyrex,panel.scaleAngle"},
                                        {{"FAKE_PANEL_KNOB", "0.1"}, {"FAKE_PANEL_TOGGLE", "1"}}));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = table(r.out);
  ASSERT_EQ(rows.size(), 1u);
  // The float 0.1 widened to a double keeps the float's value, and narrows back to it.
  EXPECT_EQ(rows[0].at("joystickCmd"), "0.10000000149011612");
  EXPECT_EQ(rows[0].at("panel.knobValue"), "0.10000000149011612");
  EXPECT_EQ(rows[0].at("panel.scaleAngle"), "0.10000000149011612");
}

// An FMU takes the model's place: its Real output turns the panel's scale, the panel's toggle
// feeds its Boolean input, one communication step per frame.
TEST_F(Cosimulation, AnFmuDrivesThePanelThroughTheSameConnections) {
  SimRun run = panel_run({"-n", "4", "--fast", "--connect", "angle=panel.scaleAngle", "--connect",
                          "panel.toggleState=enabled", "-p", "count,angle,panel.scaleAngle"},
                         {{"FAKE_PANEL_TOGGLE", "1"}});
  run.args[0] = COUNTER_FMU;
  const SimResult r = run_sim(run);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> expected = {"count,angle,panel.scaleAngle", "1,1.5,1.5", "2,3,3",
                                             "3,4.5,4.5", "4,6,6"};
  std::vector<std::string> got;
  for (const std::string& line : lines(r.out))
    got.push_back(line.substr(line.find(',') + 1));
  EXPECT_EQ(got, expected);
  const PanelLog panel = log();
  ASSERT_EQ(panel.frames.size(), 4u);
  EXPECT_EQ(panel.frames.back().scale_angle, 6.0f);
}

// Values from --inputs take the place of the connections into the same variables.
TEST_F(Cosimulation, InputColumnsReplaceTheConnectionsIntoTheirVariables) {
  const std::string sweep =
      file("sweep.csv", "joystickCmd,onButtonIsPressed,panel.mode\n-30,1,7\n5,,\n20,,\n");
  const SimResult r = run_sim(panel_run({"-i", sweep, "--fast", "-p", kEverything},
                                        {{"FAKE_PANEL_KNOB", "99"}, {"FAKE_PANEL_TOGGLE", "0"}}));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = table(r.out);
  ASSERT_EQ(rows.size(), 3u) << "one cycle per row: " << r.out;
  const char* joystick[] = {"-30", "5", "20"};
  for (std::size_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(c + 1);
    EXPECT_EQ(rows[c].at("joystickCmd"), joystick[c]);
    EXPECT_EQ(rows[c].at("onButtonIsPressed"), "true");
    EXPECT_EQ(rows[c].at("panel.mode"), "7") << "the column, not the model's mode";
    EXPECT_EQ(std::stof(rows[c].at("panel.scaleAngle")), std::stof(rows[c].at("gyrex")))
        << "connections without a column still run";
  }
}

TEST_F(Cosimulation, ClosingThePanelEndsTheRunWithStatusZero) {
  const SimResult r = run_sim(
      panel_run({"--fast", "-p", "gyrex"}, {{"FAKE_PANEL_CLOSE_AFTER", "4"}, {"FAKE_PANEL_TOGGLE", "1"}}));
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out).size(), 1u + 4u) << r.out;
  EXPECT_EQ(log().frames.size(), 4u);
}

// Without a window and without an end, Ctrl-C ends the run; the panel is still unloaded
// properly, so its snapshot is written.
TEST_F(Cosimulation, AnInterruptEndsAnEndlessRunCleanly) {
  SimRun run = panel_run({"--snapshot", path("last.txt"), "-p", "gyrex"}, {{"HARROW_HEADLESS", "1"}});
  run.interrupt_after_seconds = 1.0;
  const SimResult r = run_sim(run);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "the run goes on until it is interrupted")) << r.err;
  const PanelLog panel = log();
  EXPECT_GT(panel.frames.size(), 3u) << "paced at 33 ms for a second";
  EXPECT_EQ(lines(r.out).size(), 1 + panel.frames.size()) << "one row per frame drawn";
  EXPECT_TRUE(fs::exists(path("last.txt")));
}

TEST_F(Cosimulation, CyclesArePacedAtThePeriod) {
  const SimResult r = run_sim(panel_run({"-n", "6", "--period", "40", "-p", "gyrex"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const PanelLog panel = log();
  ASSERT_EQ(panel.frames.size(), 6u);
  // Frame k is drawn k - 1 periods after the first deadline plus the time its cycle took, so
  // the last comes five periods after the first less the first cycle's time (a lower bound: a
  // loaded machine may only be slower; without pacing the six frames take microseconds).
  EXPECT_GE(panel.frames.back().microseconds - panel.frames.front().microseconds, 5 * 40'000 - 20'000);
}

TEST_F(Cosimulation, SnapshotIsAskedForBeforeThePanelIsLoaded) {
  const std::string snapshot = path("last.bmp");
  SimRun run = panel_run({"-n", "3", "--fast", "--snapshot", snapshot});
  // Looked up by name, like a model.
  run.args[2] = "PNL1_harrowPanel";
  run.env.emplace_back("HARROW_MODELS", fs::path(FAKE_PANEL_LIBRARY).parent_path().string());
  const SimResult r = run_sim(run);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(log().values.at("snapshot"), snapshot) << "HARROW_SNAPSHOT seen when the library loaded";
  std::ifstream in(snapshot);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "fake frame 3 scaleAngle 0");
  EXPECT_TRUE(contains(r.err, "snapshot of the last frame: " + snapshot)) << r.err;
}

// The earlier picture stays until a whole new one replaces it, and a snapshot that cannot be
// written (a file-size limit smaller than the picture) fails the run.
TEST_F(Cosimulation, AFailedSnapshotKeepsTheEarlierPictureAndFailsTheRun) {
  struct Case {
    const char* name;
    bool earlier;     // a picture from an earlier run is at the path
    long size_limit;  // 0: none
    int status;
    const char* message;
    const char* first_line;  // of the file after the run; "" when there is none
  };
  const Case cases[] = {
      {"replaced", true, 0, 0, "snapshot of the last frame: ", "fake frame 3 scaleAngle 0"},
      {"too big, earlier kept", true, 4096, 1, "could not write the snapshot of its last frame", "earlier"},
      {"too big, none before", false, 4096, 1, "could not write the snapshot of its last frame", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string snapshot = path("last.txt");
    fs::remove(snapshot);
    if (c.earlier)
      file("last.txt", "earlier\n");
    SimRun run = panel_run({"-n", "3", "--fast", "-p", "gyrex", "--snapshot", snapshot},
                           {{"FAKE_PANEL_SNAPSHOT_PAD", "8192"}});
    run.file_size_limit = c.size_limit;
    const SimResult r = run_sim(run);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_EQ(lines(r.out).size(), 4u) << "the CSV is whole all the same: " << r.out;
    std::ifstream in(snapshot);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, c.first_line);
    EXPECT_EQ(fs::exists(snapshot), c.earlier || c.size_limit == 0);
  }
}

TEST_F(Cosimulation, ConnectionMistakesAreRefusedBeforeTheFirstCycle) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    int status;
    std::string message;
  };
  const std::string panel = FAKE_PANEL_LIBRARY;
  const std::string output_column = file("knob.csv", "panel.knobValue\n1\n");
  const std::string bad_cell = file("cell.csv", "panel.mode\n1\n2.5\n");
  const Case cases[] = {
      {{GYREX_LIBRARY, "--panel", panel, "--connect", "panel.knobValue=onButtonIsPressed"},
       {},
       1,
       "cannot connect panel.knobValue (float) to onButtonIsPressed (boolean)"},
      {{GYREX_LIBRARY, "--panel", panel, "--connect", "mode=panel.scaleAngle"},
       {},
       1,
       "cannot connect mode (enumeration) to panel.scaleAngle (float)"},
      {{GYREX_LIBRARY, "--panel", panel, "--connect", "gyrex=panel.knobValue"},
       {},
       1,
       "panel.knobValue is an output of the panel"},
      {{GYREX_LIBRARY, "--panel", panel, "--connect", "panel.knobValue=gyrex"},
       {},
       1,
       "gyrex is an output of the model"},
      {{GYREX_LIBRARY, "--panel", panel, "--connect", "panel.dial=joystickCmd"},
       {},
       1,
       "the panel has no field panel.dial"},
      {{GYREX_LIBRARY, "--panel", panel, "--connect", "panel.knobValue"}, {}, 2, "--connect expects FROM=TO"},
      {{GYREX_LIBRARY, "--panel", panel, "--connect", "gyrex=panel.scaleAngle", "--connect",
        "joystickCmd=panel.scaleAngle"},
       {},
       1,
       "panel.scaleAngle is already fed by gyrex"},
      {{GYREX_LIBRARY, "--panel", COUNTER_FMU},
       {},
       1,
       "is not the panel FMU: it has no Boolean input rightWarning"},
      {{FUSION_LIBRARY, "--panel", panel, "--connect", "input1=panel.mode"},
       {},
       1,
       "cannot connect input1 (type (I,I,I,I,I,I,I,I,I,I)) to panel.mode (32-bit integer)"},
      {{GYREX_LIBRARY, "--connect", "gyrex=panel.scaleAngle"}, {}, 1, "--connect needs a panel"},
      {{GYREX_LIBRARY, "--snapshot", path("s.bmp")}, {}, 1, "--snapshot needs a panel"},
      {{GYREX_LIBRARY, "-p", "panel.scaleAngle"},
       {},
       1,
       "panel.scaleAngle is a panel field, but no panel is given"},
      {{GYREX_LIBRARY, "--panel", panel, "-i", output_column},
       {},
       1,
       "panel.knobValue is an output of the panel"},
      {{GYREX_LIBRARY, "--panel", panel, "-i", bad_cell},
       {},
       1,
       "cell.csv row 2: \"2.5\" is not a value of panel.mode (32-bit integer)"},
      {{GYREX_LIBRARY, "--panel", GYREX_LIBRARY},
       {},
       1,
       "the panel plug-in has no export PNL1_harrowPanel_L_control_panel"},
      {{GYREX_LIBRARY, "--panel", "No__Panel"}, {}, 1, "no panel No__Panel.so: looked in"},
      {{GYREX_LIBRARY, "--panel", panel},
       {{"FAKE_PANEL_INIT", "0"}},
       1,
       "the panel window could not be opened"},
      {{GYREX_LIBRARY, "--panel", panel}, {{"FAKE_PANEL_NO_RECORD", "1"}}, 1, "has no control_panel record"},
      {{GYREX_LIBRARY, "--panel", panel, "--period", "0"}, {}, 2, "--period expects milliseconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    SimRun run{c.args, c.env};
    run.timeout_seconds = 30;
    const SimResult r = run_sim(run);
    ASSERT_FALSE(r.timed_out) << "a mistake must not start the endless co-simulation";
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_FALSE(contains(r.out, "cycle")) << r.out;
  }
}

}  // namespace
}  // namespace harrow::test
