// The panel FMU as an FMI importer drives it, headless: its description against the same rules
// as the models' FMUs, its binary loaded with dlopen and reached through the FMI functions only,
// its frames read back from the snapshot fmi2Terminate writes.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "description_checker.h"
#include "harrow/testing/eventually.h"
#include "harrow/testing/panel_threads.h"
#include "harrow/testing/served_page.h"
#include "panel_fmu_host.h"
#include "plugin_host.h"

namespace harrow::test {
namespace {

using namespace std::chrono_literals;
using testing::Frame;
using testing::Rgb;

TEST(PanelFmuDescription, KeepsEveryRuleOfTheModelFmus) {
  pugi::xml_document document;
  ASSERT_TRUE(description_root(document));
  const auto violations = check_description(document);
  EXPECT_TRUE(violations.empty()) << ::testing::PrintToString(violations);
}

TEST(PanelFmuDescription, ArchiveHoldsTheDescriptionAndOneLibrary) {
  const UnpackedFmu* fmu = unpacked_panel();
  ASSERT_NE(fmu, nullptr);
  std::vector<std::string> files;
  for (const std::string& entry : fmu->entries()) {
    if (entry.back() != '/') {
      files.push_back(entry);
    }
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"binaries/linux64/harrowPanel.so", "modelDescription.xml"}));
}

// The record's fields by the names, types and directions a simulator knows from the plug-in.
TEST(PanelFmuDescription, VariablesAreThePanelsFieldsAndItsParameters) {
  pugi::xml_document document;
  const pugi::xml_node root = description_root(document);
  ASSERT_STREQ(root.child("CoSimulation").attribute("modelIdentifier").as_string(), kPanelIdentifier);
  struct Expected {
    const char* name;
    const char* type;
    const char* causality;
  };
  const Expected expected[] = {
      {"rightWarning", "Boolean", "input"},
      {"leftWarning", "Boolean", "input"},
      {"mode", "Integer", "input"},
      {"scaleAngle", "Real", "input"},
      {"knobValue", "Real", "output"},
      {"toggleState", "Boolean", "output"},
      {"snapshotFile", "String", "parameter"},
      {"preferencesFile", "String", "parameter"},
      {"serve", "String", "parameter"},
      {"serveViewOnly", "Boolean", "parameter"},
  };
  std::size_t count = 0;
  for (pugi::xml_node v : root.child("ModelVariables").children("ScalarVariable")) {
    ++count;
    const auto e = std::find_if(std::begin(expected), std::end(expected), [&](const Expected& x) {
      return v.attribute("name").as_string() == std::string(x.name);
    });
    ASSERT_NE(e, std::end(expected)) << v.attribute("name").as_string();
    EXPECT_STREQ(v.first_child().name(), e->type) << e->name;
    EXPECT_STREQ(v.attribute("causality").as_string(), e->causality) << e->name;
  }
  EXPECT_EQ(count, std::size(expected));
}

class PanelFmuHeadless : public ::testing::Test {
 protected:
  void SetUp() override {
    // The FMU decides from `visible` and its parameters: the environment must change nothing.
    unsetenv("HARROW_HEADLESS");
    setenv("HARROW_SNAPSHOT", "environment-snapshot.bmp", 1);
    snapshot_ = testing::current_test_name() + ".bmp";
    std::remove(snapshot_.c_str());
    ASSERT_TRUE(fmu_.load());
  }
  void TearDown() override {
    fmu_.unload();
    std::remove(snapshot_.c_str());
    unsetenv("HARROW_SNAPSHOT");
  }

  // One step with the inputs `set` gives, terminated at once: the frame fmi2Terminate wrote,
  // which is that step's even though the step only asked for it.
  template <class Set>
  Frame frame_of(Set set) {
    if (!fmu_.start(false, {{"snapshotFile", snapshot_}})) {
      return {};
    }
    set(fmu_);
    EXPECT_EQ(fmu_.step(), fmi2OK) << fmu_.log().all();
    EXPECT_EQ(fmu_.fmi().fmi2Terminate(fmu_.component()), fmi2OK) << fmu_.log().all();
    fmu_.free();
    Frame f = testing::read_bitmap(snapshot_);
    EXPECT_EQ(f.width, 768);
    EXPECT_EQ(f.height, 400);
    return f;
  }

  test::PanelFmu fmu_;
  std::string snapshot_;
};

TEST_F(PanelFmuHeadless, CallingSequenceOfAnImporterRunsAndRefusesCallsOutOfPhase) {
  ASSERT_NE(fmu_.instantiate(false), nullptr) << fmu_.log().all();
  const auto& fmi = fmu_.fmi();
  const fmi2Component c = fmu_.component();
  EXPECT_STREQ(fmi.fmi2GetVersion(), "2.0");
  EXPECT_STREQ(fmi.fmi2GetTypesPlatform(), "default");
  EXPECT_EQ(fmi.fmi2SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2True, 1.0), fmi2OK);
  EXPECT_EQ(fmi.fmi2EnterInitializationMode(c), fmi2OK);
  EXPECT_EQ(fmu_.set_real("scaleAngle", 12.0), fmi2OK);
  EXPECT_EQ(fmi.fmi2ExitInitializationMode(c), fmi2OK) << fmu_.log().all();
  EXPECT_EQ(testing::panel_thread_count(), 1) << "the panel draws on a thread of its own";
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(fmu_.set_integer("mode", i % 3), fmi2OK);
    EXPECT_EQ(fmu_.step(0.1), fmi2OK) << fmu_.log().all();
  }
  fmi2Boolean terminated = fmi2True;
  EXPECT_EQ(fmi.fmi2GetBooleanStatus(c, fmi2Terminated, &terminated), fmi2OK);
  EXPECT_EQ(terminated, fmi2False);
  fmi2Real reached = 0.0;
  EXPECT_EQ(fmi.fmi2GetRealStatus(c, fmi2LastSuccessfulTime, &reached), fmi2OK);
  EXPECT_NEAR(reached, 0.5, 1e-12);
  EXPECT_EQ(fmi.fmi2Terminate(c), fmi2OK) << fmu_.log().all();
  EXPECT_TRUE(testing::eventually([] { return testing::panel_thread_count() == 0; }))
      << "fmi2Terminate stops the drawing thread";
  EXPECT_EQ(fmu_.get_integer("mode"), 1) << "values stay readable after fmi2Terminate";
  EXPECT_FALSE(std::filesystem::exists("environment-snapshot.bmp")) << "HARROW_SNAPSHOT is not the FMU's";

  // Back to the start values, and a second run on the same instance.
  EXPECT_EQ(fmi.fmi2Reset(c), fmi2OK);
  EXPECT_EQ(fmi.fmi2SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
  EXPECT_EQ(fmi.fmi2EnterInitializationMode(c), fmi2OK);
  EXPECT_EQ(fmu_.get_integer("mode"), 0);
  EXPECT_EQ(fmi.fmi2ExitInitializationMode(c), fmi2OK) << fmu_.log().all();
  EXPECT_EQ(fmi.fmi2DoStep(c, 0.0, 0.033, fmi2True), fmi2OK);

  // Out of phase: refused with a message, and the instance is then in error.
  fmu_.log().clear();
  EXPECT_EQ(fmi.fmi2EnterInitializationMode(c), fmi2Error);
  ASSERT_FALSE(fmu_.log().records().empty());
  EXPECT_EQ(fmu_.log().records().back().category, "logStatusError");
  EXPECT_EQ(fmi.fmi2DoStep(c, 0.033, 0.033, fmi2True), fmi2Error);
  fmu_.free();
  EXPECT_EQ(testing::panel_thread_count(), 0);
}

TEST_F(PanelFmuHeadless, OneInstancePerLibraryAndOnlyItsOwnDescription) {
  // A guid of another description.
  EXPECT_EQ(fmu_.fmi().fmi2Instantiate("panel", fmi2CoSimulation, "{00000000-0000-0000-0000-000000000000}",
                                       "", &fmu_.log().callbacks(), fmi2False, fmi2False),
            nullptr);
  ASSERT_NE(fmu_.instantiate(false), nullptr);
  fmu_.log().clear();
  EXPECT_EQ(fmu_.fmi().fmi2Instantiate("second", fmi2CoSimulation, fmu_.guid().c_str(), "",
                                       &fmu_.log().callbacks(), fmi2False, fmi2False),
            nullptr);
  ASSERT_EQ(fmu_.log().records().size(), 1u);
  EXPECT_NE(fmu_.log().records()[0].message.find("canBeInstantiatedOnlyOncePerProcess"), std::string::npos)
      << fmu_.log().all();
  // Once freed, the next one is accepted.
  fmu_.free();
  EXPECT_NE(fmu_.instantiate(false), nullptr);
}

TEST_F(PanelFmuHeadless, OutputsStartAtZero) {
  ASSERT_TRUE(fmu_.start(false));
  EXPECT_EQ(fmu_.get_real("knobValue"), 0.0);
  EXPECT_EQ(fmu_.get_boolean("toggleState"), fmi2False);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(fmu_.step(), fmi2OK);
    EXPECT_EQ(fmu_.get_real("knobValue"), 0.0);
    EXPECT_EQ(fmu_.get_boolean("toggleState"), fmi2False);
  }
}

bool red(const Rgb& c) { return c.r > 220 && c.g < 40 && c.b < 40; }
bool grey(const Rgb& c) { return c.r == c.g && c.g == c.b; }

TEST_F(PanelFmuHeadless, LeftWarningInModeTwoIsLitRed) {
  const Frame f = frame_of([](PanelFmu& p) {
    EXPECT_EQ(p.set_boolean("leftWarning", true), fmi2OK);
    EXPECT_EQ(p.set_integer("mode", 2), fmi2OK);
  });
  ASSERT_FALSE(f.empty());
  const Rgb left = f.at(244, 200);
  const Rgb right = f.at(524, 199);
  EXPECT_TRUE(red(left)) << left.r << ", " << left.g << ", " << left.b << "; frame in "
                         << testing::save_png(f, testing::current_test_name());
  EXPECT_TRUE(grey(right)) << "the right light stays unlit: " << right.r << ", " << right.g << ", "
                           << right.b;
}

// The scale's two halves meet on a horizontal line through its centre; turned by 90 degrees they
// meet on a vertical one. Two points of the left side at the same distance above and below the
// centre lie in different halves at 0 degrees and in the same half at 90.
TEST_F(PanelFmuHeadless, ScaleAngleNinetyTurnsTheScale) {
  const Frame straight = frame_of([](PanelFmu&) {});
  const Frame turned = frame_of([](PanelFmu& p) { EXPECT_EQ(p.set_real("scaleAngle", 90.0), fmi2OK); });
  ASSERT_FALSE(straight.empty());
  ASSERT_FALSE(turned.empty());
  const auto differ = [](const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30;
  };
  const int x = 300;
  const int above = 200 + 45;
  const int below = 200 - 45;
  EXPECT_TRUE(differ(straight.at(x, above), straight.at(x, below)))
      << "at 0 degrees; frame in " << testing::save_png(straight, testing::current_test_name() + ".0");
  EXPECT_FALSE(differ(turned.at(x, above), turned.at(x, below)))
      << "at 90 degrees; frame in " << testing::save_png(turned, testing::current_test_name() + ".90");
}

TEST_F(PanelFmuHeadless, TerminateWritesTheSnapshotOrFailsWithAMessage) {
  const Frame f = frame_of([](PanelFmu& p) { EXPECT_EQ(p.set_boolean("rightWarning", true), fmi2OK); });
  ASSERT_FALSE(f.empty()) << "the snapshot is written at fmi2Terminate";

  const std::string unwritable = "no-such-folder/" + snapshot_;
  ASSERT_TRUE(fmu_.start(false, {{"snapshotFile", unwritable}}));
  ASSERT_EQ(fmu_.step(), fmi2OK);
  fmu_.log().clear();
  EXPECT_EQ(fmu_.fmi().fmi2Terminate(fmu_.component()), fmi2Error);
  ASSERT_FALSE(fmu_.log().records().empty());
  EXPECT_EQ(fmu_.log().records().back().status, fmi2Error);
  EXPECT_NE(fmu_.log().records().back().message.find(unwritable), std::string::npos) << fmu_.log().all();
  EXPECT_TRUE(testing::eventually([] { return testing::panel_thread_count() == 0; }))
      << "the panel stops all the same";
}

TEST_F(PanelFmuHeadless, ValuesOutOfThePanelsRangeAreDiscarded) {
  ASSERT_TRUE(fmu_.start(false));
  ASSERT_EQ(fmu_.set_real("scaleAngle", 30.0), fmi2OK);
  for (const double bad : {1e300, -1e39, std::numeric_limits<double>::infinity(), std::nan("")}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(fmu_.set_real("scaleAngle", bad), fmi2Discard);
    EXPECT_EQ(fmu_.step(), fmi2OK) << "the instance goes on";
  }
  EXPECT_EQ(fmu_.get_real("scaleAngle"), 30.0);
}

// Served from fmi2ExitInitializationMode on while the record lives: the address logged with
// fmi2OK and written on stderr, the page there, gone with fmi2Terminate; after fmi2Reset the
// next initialization serves its new record again.
TEST_F(PanelFmuHeadless, ServedOnAFreePortGivesTheUrlAndThePageUntilTerminate) {
  ASSERT_NE(fmu_.instantiate(false), nullptr) << fmu_.log().all();
  const auto& fmi = fmu_.fmi();
  const fmi2Component c = fmu_.component();
  for (const char* run : {"first run", "after fmi2Reset"}) {
    SCOPED_TRACE(run);
    ASSERT_EQ(fmu_.set_string("serve", "0"), fmi2OK);
    ASSERT_EQ(fmi.fmi2SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
    ASSERT_EQ(fmi.fmi2EnterInitializationMode(c), fmi2OK);
    fmu_.log().clear();
    ::testing::internal::CaptureStderr();
    const fmi2Status opened = fmi.fmi2ExitInitializationMode(c);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(opened, fmi2OK) << fmu_.log().all();
    ASSERT_EQ(fmu_.log().records().size(), 1u) << fmu_.log().all();
    const LogRecord& note = fmu_.log().records()[0];
    EXPECT_EQ(note.status, fmi2OK);
    EXPECT_EQ(note.category, "logStatusOK");
    const std::string prefix = "fmi2ExitInitializationMode: serving the panel at ";
    ASSERT_EQ(note.message.compare(0, prefix.size(), prefix), 0) << note.message;
    const std::string url = note.message.substr(prefix.size());
    EXPECT_NE(err.find("harrowPanel.fmu: serving the panel at " + url + "\n"), std::string::npos) << err;
    const auto port = testing::port_of_url(url);
    ASSERT_TRUE(port) << url;
    EXPECT_EQ(testing::http_get_status(*port), 200) << url;
    EXPECT_EQ(fmi.fmi2DoStep(c, 0.0, 0.033, fmi2True), fmi2OK) << fmu_.log().all();
    EXPECT_EQ(testing::http_get_status(*port), 200) << "still served while stepping";
    EXPECT_EQ(fmi.fmi2Terminate(c), fmi2OK) << fmu_.log().all();
    EXPECT_TRUE(testing::eventually([&] { return testing::http_get_status(*port) == 0; }))
        << "the page is gone with the panel";
    ASSERT_EQ(fmi.fmi2Reset(c), fmi2OK);
  }
}

// A panel that cannot be served as asked does not open: fmi2ExitInitializationMode fails with
// the reason, and no drawing thread is left behind.
TEST_F(PanelFmuHeadless, AnAddressThatCannotBeServedFailsInitialization) {
  const testing::BusyPort busy;
  ASSERT_NE(busy.port(), 0);
  struct Case {
    const char* what;
    std::string address;
    std::string in_message;
  };
  const Case cases[] = {
      {"a port in use", std::to_string(busy.port()), std::to_string(busy.port())},
      {"a host and a port in use", "127.0.0.1:" + std::to_string(busy.port()), std::to_string(busy.port())},
      {"no port", "127.0.0.1:http", "cannot serve the panel: "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_NE(fmu_.instantiate(false), nullptr) << fmu_.log().all();
    const auto& fmi = fmu_.fmi();
    const fmi2Component c = fmu_.component();
    ASSERT_EQ(fmu_.set_string("serve", k.address), fmi2OK);
    ASSERT_EQ(fmi.fmi2SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
    ASSERT_EQ(fmi.fmi2EnterInitializationMode(c), fmi2OK);
    fmu_.log().clear();
    ::testing::internal::CaptureStderr();
    const fmi2Status opened = fmi.fmi2ExitInitializationMode(c);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, fmi2Error);
    ASSERT_EQ(fmu_.log().records().size(), 1u) << fmu_.log().all();
    const LogRecord& failure = fmu_.log().records()[0];
    EXPECT_EQ(failure.status, fmi2Error);
    EXPECT_EQ(failure.category, "logStatusError");
    EXPECT_EQ(failure.message.rfind("fmi2ExitInitializationMode: cannot serve the panel: ", 0), 0u)
        << failure.message;
    EXPECT_NE(failure.message.find(k.in_message), std::string::npos) << failure.message;
    EXPECT_EQ(err.find("serving the panel"), std::string::npos) << err;
    EXPECT_EQ(testing::panel_thread_count(), 0) << "the panel did not open";
    EXPECT_EQ(fmi.fmi2DoStep(c, 0.0, 0.033, fmi2True), fmi2Error) << "the instance is in error";
    fmu_.free();
  }
}

// An importer may pass no logger: every refusal keeps its status and nothing calls through null.
TEST_F(PanelFmuHeadless, WithoutALoggerRefusalsKeepTheirStatus) {
  const auto& fmi = fmu_.fmi();
  fmi2CallbackFunctions silent = fmu_.log().callbacks();
  silent.logger = nullptr;
  EXPECT_EQ(
      fmi.fmi2Instantiate("panel", fmi2CoSimulation, "{not-this-fmu}", "", &silent, fmi2False, fmi2False),
      nullptr);
  const fmi2Component c =
      fmi.fmi2Instantiate("panel", fmi2CoSimulation, fmu_.guid().c_str(), "", &silent, fmi2False, fmi2False);
  ASSERT_NE(c, nullptr);
  const fmi2ValueReference angle = fmu_.reference("scaleAngle", "Real");
  const fmi2Real not_a_number = std::nan("");
  EXPECT_EQ(fmi.fmi2SetReal(c, &angle, 1, &not_a_number), fmi2Discard);
  EXPECT_EQ(fmi.fmi2DoStep(c, 0.0, 0.033, fmi2True), fmi2Error) << "a step before initialization";
  EXPECT_EQ(fmi.fmi2GetFMUstate(c, nullptr), fmi2Error);
  EXPECT_EQ(fmi.fmi2Reset(c), fmi2OK);
  fmi.fmi2FreeInstance(c);
  EXPECT_NE(fmu_.instantiate(false), nullptr) << "the silent instance was freed: " << fmu_.log().all();
}

// An importer that loads the FMU, runs a panel and frees it, again and again: each free releases
// the drawing thread, its GL context and descriptors before the library is unloaded, and nothing
// waits for a frame (a watchdog ends the program if anything hangs).
TEST(PanelFmuLife, TwentyCyclesOfInstantiateStepFreeUnloadReleaseEverything) {
  unsetenv("HARROW_SNAPSHOT");
  std::atomic<bool> finished{false};
  std::thread watchdog([&finished] {
    const auto limit = std::chrono::steady_clock::now() + 120s;
    while (!finished.load() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(50ms);
    }
    if (!finished.load()) {
      std::fputs("instantiate, step, free, unload of the panel FMU hung\n", stderr);
      std::_Exit(1);
    }
  });
  int threads = 0;
  int descriptors = 0;
  for (int cycle = 0; cycle < 20; ++cycle) {
    SCOPED_TRACE(cycle);
    {
      PanelFmu fmu;
      ASSERT_TRUE(fmu.load());
      ASSERT_TRUE(fmu.start(false));
      EXPECT_EQ(fmu.set_integer("mode", cycle % 3), fmi2OK);
      EXPECT_EQ(fmu.step(), fmi2OK);
      if (cycle % 2 == 1) {
        EXPECT_EQ(fmu.step(), fmi2OK);  // a frame still asked for when the instance is freed
      }
      fmu.free();
      EXPECT_EQ(testing::panel_thread_count(), 0) << "fmi2FreeInstance joins the drawing thread";
    }  // dlclose
    // The GL driver keeps worker threads once a context has existed: counted from the first cycle.
    if (cycle == 0) {
      threads = testing::thread_count();
      descriptors = testing::descriptor_count();
    } else {
      EXPECT_TRUE(testing::eventually([&] {
        return testing::thread_count() == threads && testing::descriptor_count() == descriptors;
      })) << testing::thread_count()
          << " threads, " << testing::descriptor_count() << " descriptors";
    }
  }
  finished = true;
  watchdog.join();
}

}  // namespace
}  // namespace harrow::test
