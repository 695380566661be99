/*
 * Loads the panel plug-in, binds its seven exports and fetches its control_panel record, returning
 * a PanelLibrary that owns the handle. unload() then tells whether the loader really let the
 * library go. The object is built before the lookups, so every early return releases the handle
 * through the destructor.
 */
#include "panel_library.h"

#include <dlfcn.h>

#include <cstring>

#include "shared_library.h"

namespace harrow::sim {

namespace {

// Wraps look_up so that each missing export is reported under the same library name.
template <class F>
bool find_export(void* handle, const char* name, F& function, std::string& error) {
  return look_up(handle, name, function, "the panel plug-in", error);
}

}  // namespace

std::unique_ptr<PanelLibrary> PanelLibrary::open(const std::string& path, std::string& error) {
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than
  // mid-run. RTLD_LOCAL keeps the panel's symbols from resolving libraries loaded later.
  void* const handle = open_shared_library(path, RTLD_NOW | RTLD_LOCAL, error);
  if (handle == nullptr)
    return nullptr;
  std::unique_ptr<PanelLibrary> panel(new PanelLibrary(handle, path));
  // The record's address is returned whole: it is pointer-sized, never cut to 32 bits.
  void* (*control_panel)() = nullptr;
  // The chain stops at the first missing export and leaves look_up's message in error.
  if (!find_export(handle, "PNL1_harrowPanel_L_control_panel", control_panel, error) ||
      !find_export(handle, "PNL1_harrowPanel__cancelled", panel->cancelled_, error) ||
      !find_export(handle, "PNL1_harrowPanel__draw", panel->draw_, error) ||
      !find_export(handle, "PNL1_harrowPanel__init", panel->init_, error) ||
      !find_export(handle, "PNL1_harrowPanel__lockio", panel->lockio_, error) ||
      !find_export(handle, "PNL1_harrowPanel__refreshCallback", panel->refresh_callback_, error) ||
      !find_export(handle, "PNL1_harrowPanel__unlockio", panel->unlockio_, error)) {
    return nullptr;
  }
  panel->record_ = static_cast<unsigned char*>(control_panel());
  if (panel->record_ == nullptr) {
    error = "the panel plug-in has no control_panel record (its application could not be created)";
    return nullptr;
  }
  return panel;
}

PanelLibrary::~PanelLibrary() { dlclose(handle_); }

bool PanelLibrary::unload(std::unique_ptr<PanelLibrary> panel) {
  if (!panel)
    return true;
  // Copied first, because the path dies with the object that is reset next.
  const std::string path = panel->path_;
  panel.reset();
  // RTLD_NOLOAD returns a handle only while the library is still resident. It then counts one more
  // reference, which the next line gives back.
  void* const resident = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (resident == nullptr)
    return true;
  dlclose(resident);
  return false;
}

}  // namespace harrow::sim
