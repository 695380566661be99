#ifndef HARROW_TESTING_PANEL_EXPORTS_H
#define HARROW_TESTING_PANEL_EXPORTS_H

// The display plug-in's seven exports as a simulator declares them and finds them with dlsym.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>

namespace harrow::testing {

struct PanelExports {
  std::uintptr_t (*control_panel)() = nullptr;
  int (*cancelled)() = nullptr;
  int (*draw)() = nullptr;
  int (*init)() = nullptr;
  int (*lockio)() = nullptr;
  int (*refresh_callback)(void (*)()) = nullptr;
  int (*unlockio)() = nullptr;
};

// Looks every export up in a loaded library; false, with a test failure naming each missing
// export, when one is not there.
inline bool find_panel_exports(void* handle, PanelExports& x) {
  bool ok = true;
  auto find = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
    if (slot == nullptr) {
      ADD_FAILURE() << "missing export " << name;
      ok = false;
    }
  };
  find(x.control_panel, "PNL1_harrowPanel_L_control_panel");
  find(x.cancelled, "PNL1_harrowPanel__cancelled");
  find(x.draw, "PNL1_harrowPanel__draw");
  find(x.init, "PNL1_harrowPanel__init");
  find(x.lockio, "PNL1_harrowPanel__lockio");
  find(x.refresh_callback, "PNL1_harrowPanel__refreshCallback");
  find(x.unlockio, "PNL1_harrowPanel__unlockio");
  return ok;
}

// Copies the display plug-in, its front and the body beside it, into `folder` (a copy keeps a
// preferences file of its own) and returns the copy's front.
inline std::string copy_panel_plugin(const std::filesystem::path& front, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const auto overwrite = fs::copy_options::overwrite_existing;
  fs::copy_file(front, folder / front.filename(), overwrite);
  fs::copy_file(front.parent_path() / "harrowPanelBody.so", folder / "harrowPanelBody.so", overwrite);
  return (folder / front.filename()).string();
}

}  // namespace harrow::testing

#endif
