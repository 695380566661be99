// harrowSim joining the panel FMU or the display plug-in to any model, headless: the tests'
// counter FMU turning the panel FMU's scale, the rate model in every pairing of plug-ins and
// FMUs giving one CSV, and a model that is not the rate model running without connections.

#include "sim_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin_host.h"

namespace harrow::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class PanelCosimulation : public SimFolder {
 protected:
  SimResult run(std::vector<std::string> args) {
    SimRun r{args, {{"HARROW_HEADLESS", "1"}, {"LP_NUM_THREADS", "1"}}};
    r.timeout_seconds = 60;
    return run_sim(r);
  }
};

// The counter's angle (count x increment) turns the scale: six steps of 15 degrees end at 90,
// where the scale's two halves meet on a vertical line instead of a horizontal one.
TEST_F(PanelCosimulation, CounterFmuTurnsThePanelFmusScale) {
  struct Case {
    const char* increment;
    const char* last_angle;
    bool turned;
  };
  for (const Case& c : {Case{"0", "0", false}, Case{"15", "90", true}}) {
    SCOPED_TRACE(c.increment);
    const std::string snapshot = path(std::string("counter-") + c.increment + ".bmp");
    const SimResult r = run({COUNTER_FMU, "--panel", PANEL_FMU, "--connect", "angle=panel.scaleAngle", "-s",
                             std::string("increment=") + c.increment, "-n", "6", "--fast", "--snapshot",
                             snapshot, "-p", "count,panel.scaleAngle"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 7u) << r.out;
    EXPECT_EQ(rows.back(), std::string("6,6,") + c.last_angle);
    EXPECT_TRUE(contains(r.err, "snapshot of the last frame: " + snapshot)) << r.err;
    const testing::Frame f = testing::read_bitmap(snapshot);
    ASSERT_EQ(f.width, 768);
    ASSERT_EQ(f.height, 400);
    const testing::Rgb above = f.at(300, 245);
    const testing::Rgb below = f.at(300, 155);
    const bool same =
        std::abs(above.r - below.r) + std::abs(above.g - below.g) + std::abs(above.b - below.b) <= 30;
    EXPECT_EQ(same, c.turned) << "frame in " << testing::save_png(f, path("frame"));
  }
}

// The rate model and the panel as plug-ins or as FMUs, in every pairing, over one scripted
// sweep of commands with the default connections: one and the same CSV.
TEST_F(PanelCosimulation, RateModelGivesTheSameCsvWithPlugInsAndFmus) {
  std::string sweep = "joystickCmd,onButtonIsPressed\n-40,true\n";
  for (int command = -38; command <= 40; command += 2)
    sweep += std::to_string(command) + ",\n";
  const std::string inputs = file("sweep.csv", sweep);
  const std::string printed =
      "joystickCmd,onButtonIsPressed,gyrex,mode,leftWarning,rightWarning,panel.scaleAngle,panel.mode,"
      "panel.leftWarning,panel.rightWarning,panel.knobValue,panel.toggleState";
  struct Pairing {
    const char* model;
    const char* panel;
  };
  const Pairing pairings[] = {
      {GYREX_LIBRARY, PNL1_LIBRARY},
      {GYREX_FMU, PANEL_FMU},
      {GYREX_FMU, PNL1_LIBRARY},
      {GYREX_LIBRARY, PANEL_FMU},
  };
  std::string reference;
  for (const Pairing& p : pairings) {
    SCOPED_TRACE(std::string(p.model) + " with " + p.panel);
    const SimResult r =
        run({p.model, "--panel", p.panel, "-i", inputs, "--fast", "--real-format", "%.9g", "-p", printed});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out).size(), 42u) << r.out;
    if (reference.empty()) {
      reference = r.out;
      EXPECT_TRUE(contains(reference, "40,true,25,Gyrex::failsoft,false,true,25,2,0,1,0,0")) << reference;
    } else {
      EXPECT_EQ(r.out, reference);
    }
  }
}

TEST_F(PanelCosimulation, AnotherModelWithoutConnectRunsWithNoneAndSaysSo) {
  for (const char* panel : {PANEL_FMU, PNL1_LIBRARY}) {
    SCOPED_TRACE(panel);
    const SimResult r =
        run({FUSION_LIBRARY, "--panel", panel, "-n", "2", "--fast", "-p", "output1,panel.scaleAngle"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(
        contains(r.err, "is not the rate model and no --connect is given: the panel runs with no connection"))
        << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].substr(rows[2].rfind(',') + 1), "0") << "nothing reaches the panel";
  }
}

TEST_F(PanelCosimulation, PanelFmuThatCannotWriteItsSnapshotFailsTheRun) {
  const std::string snapshot = path("no-such-folder/last.bmp");
  const SimResult r = run({COUNTER_FMU, "--panel", PANEL_FMU, "--connect", "angle=panel.scaleAngle", "-n",
                           "2", "--fast", "--snapshot", snapshot});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "fmi2Terminate returned fmi2Error")) << r.err;
  EXPECT_TRUE(contains(r.err, snapshot)) << r.err;
}

}  // namespace
}  // namespace harrow::test
