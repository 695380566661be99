// A load whose record cannot be made (the address space is full): the library still loads, and
// every export behaves as without a record instead of using a null one.

#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "plugin_host.h"

namespace harrow::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::size_t virtual_size() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) {
      return std::stoull(line.substr(7)) * 1024;
    }
  }
  return 0;
}

struct Loaded {
  std::vector<std::string> dependencies;
  std::size_t plugin_bytes = 0;
};

int collect(dl_phdr_info* info, std::size_t, void* data) {
  auto& loaded = *static_cast<Loaded*>(data);
  const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  if (name.find("PNL1_harrowPanel") != std::string::npos) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
      if (info->dlpi_phdr[i].p_type == PT_LOAD) {
        loaded.plugin_bytes += info->dlpi_phdr[i].p_memsz + 2 * 4096;
      }
    }
  } else if (!name.empty() && name.find("linux-vdso") == std::string::npos) {
    loaded.dependencies.push_back(name);
  }
  return 0;
}

// Runs in a child process: loads the library once to learn what it needs, keeps its
// dependencies loaded, then limits the address space so that the library itself still maps but
// its multi-megabyte record does not.
int load_without_record() {
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);  // large blocks always come from fresh mappings
  setenv("HARROW_HEADLESS", "1", 1);
  unsetenv("HARROW_SNAPSHOT");
  void* first = dlopen(PNL1_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (first == nullptr) {
    return 10;
  }
  Loaded loaded;
  dl_iterate_phdr(collect, &loaded);
  for (const std::string& dependency : loaded.dependencies) {
    dlopen(dependency.c_str(), RTLD_NOW | RTLD_NODELETE);
  }
  dlclose(first);
  const rlimit limit{virtual_size() + loaded.plugin_bytes + (1u << 20), RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &limit) != 0) {
    return 11;
  }
  PanelPlugin plugin;
  if (!plugin.load()) {
    return 13;
  }
  int failures = 0;
  auto check = [&](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "%s\n", what);
      ++failures;
    }
  };
  check(plugin.x.control_panel() == 0, "control_panel address is not 0");
  check(plugin.x.init() == 0, "__init does not return 0");
  check(plugin.x.cancelled() == 0, "__cancelled does not return 0");
  check(plugin.x.refresh_callback(+[] {}) == 1, "__refreshCallback does not return 1");
  check(plugin.x.lockio() == 0, "__lockio does not return 0");
  check(plugin.x.draw() == 0, "__draw does not return 0");
  check(plugin.x.unlockio() == 0, "__unlockio does not return 0");
  plugin.unload();
  return failures == 0 ? 0 : 20;
}

TEST(PluginWithoutRecord, EveryExportBehavesAsWithoutARecord) {
  if (kSanitized) {
    GTEST_SKIP() << "an address-space limit cannot be combined with a sanitizer's shadow memory";
  }
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(std::exit(load_without_record()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace harrow::testing
