// The library's dynamic symbol table holds the seven exports and nothing else, and a host that
// defines the same names (and names of the runtime and graphics library inside it) keeps its own
// while the library keeps its own.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "plugin_host.h"

// The host's own functions of the same names, exported from the test program.
// NOLINTBEGIN(readability-identifier-naming): the exported names it looks up
extern "C" {
__attribute__((visibility("default"))) int g_host_calls = 0;
__attribute__((visibility("default"))) int PNL1_harrowPanel__init() { return ++g_host_calls, -1; }
__attribute__((visibility("default"))) int PNL1_harrowPanel__draw() { return ++g_host_calls, -1; }
__attribute__((visibility("default"))) void* Application_Allocate(const void*, const void*) {
  ++g_host_calls;
  return nullptr;
}
__attribute__((visibility("default"))) int Application_Draw(void*) { return ++g_host_calls, -1; }
__attribute__((visibility("default"))) void Application_EnterIOMutex(void*) { ++g_host_calls; }
__attribute__((visibility("default"))) void* Application_GetLayerContext(void*, unsigned) {
  ++g_host_calls;
  return nullptr;
}
__attribute__((visibility("default"))) void vglReset() { ++g_host_calls; }
__attribute__((visibility("default"))) void* glob_pr_vglStatemachine = nullptr;
}
// NOLINTEND(readability-identifier-naming)

namespace harrow::testing {
namespace {

std::set<std::string> defined_dynamic_symbols(const std::string& library) {
  std::set<std::string> names;
  const std::string command =
      "timeout 60 " + std::string(NM_PROGRAM) + " -D --defined-only --format=posix '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return names;
  }
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string name;
    std::string type;
    fields >> name >> type;
    if (!name.empty()) {
      names.insert(name);
    }
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return names;
}

TEST(PluginExports, DynamicSymbolTableHoldsExactlyTheSevenExports) {
  const std::set<std::string> expected = {
      "PNL1_harrowPanel_L_control_panel", "PNL1_harrowPanel__cancelled", "PNL1_harrowPanel__draw",
      "PNL1_harrowPanel__init",           "PNL1_harrowPanel__lockio",    "PNL1_harrowPanel__refreshCallback",
      "PNL1_harrowPanel__unlockio"};
  EXPECT_EQ(defined_dynamic_symbols(PNL1_LIBRARY), expected);
}

TEST(PluginExports, AHostWithTheSameNamesKeepsItsOwnAndTheLibraryKeepsItsOwn) {
  setenv("HARROW_HEADLESS", "1", 1);
  unsetenv("HARROW_SNAPSHOT");
  PanelPlugin plugin;
  ASSERT_TRUE(plugin.load());
  EXPECT_NE(reinterpret_cast<void*>(plugin.x.init), reinterpret_cast<void*>(&PNL1_harrowPanel__init));
  EXPECT_NE(plugin.x.control_panel(), 0u) << "the load hook used the library's own runtime";
  ASSERT_EQ(plugin.x.init(), 1);
  plugin.write_inputs([](control_panel& p) { p.mode = 2; });
  EXPECT_TRUE(plugin.draw_and_wait());
  plugin.unload();
  EXPECT_EQ(g_host_calls, 0) << "the library called into the host's functions";
  EXPECT_EQ(glob_pr_vglStatemachine, nullptr) << "the library wrote the host's variable";
  // And the host's own functions are still its own.
  EXPECT_EQ(PNL1_harrowPanel__init(), -1);
  EXPECT_EQ(g_host_calls, 1);
}

}  // namespace
}  // namespace harrow::testing
