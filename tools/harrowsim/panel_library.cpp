#include "panel_library.h"

#include <dlfcn.h>

#include <cstring>

namespace harrow::sim {

namespace {

template <class F>
bool lookUp(void* handle, const char* name, F& function, std::string& error) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  if (function == nullptr)
    error = std::string("the panel plug-in has no export ") + name;
  return function != nullptr;
}

}  // namespace

const PanelField* findPanelField(const std::string& name) {
  for (const PanelField& f : kPanelFields) {
    if (name == f.name)
      return &f;
  }
  return nullptr;
}

const char* panelTypeName(PanelFieldType type) {
  switch (type) {
    case PanelFieldType::byte:
      return "byte";
    case PanelFieldType::int32:
      return "32-bit integer";
    case PanelFieldType::float32:
      return "float";
  }
  return "?";
}

std::unique_ptr<PanelLibrary> PanelLibrary::open(const std::string& path, std::string& error) {
  dlerror();
  void* const handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* const reason = dlerror();
    error = reason != nullptr ? reason : "cannot load " + path;
    return nullptr;
  }
  std::unique_ptr<PanelLibrary> panel(new PanelLibrary(handle, path));
  // The record's address is returned whole: it is pointer-sized, never cut to 32 bits.
  void* (*controlPanel)() = nullptr;
  if (!lookUp(handle, "PNL1_harrowPanel_L_control_panel", controlPanel, error) ||
      !lookUp(handle, "PNL1_harrowPanel__cancelled", panel->cancelled_, error) ||
      !lookUp(handle, "PNL1_harrowPanel__draw", panel->draw_, error) ||
      !lookUp(handle, "PNL1_harrowPanel__init", panel->init_, error) ||
      !lookUp(handle, "PNL1_harrowPanel__lockio", panel->lockio_, error) ||
      !lookUp(handle, "PNL1_harrowPanel__refreshCallback", panel->refreshCallback_, error) ||
      !lookUp(handle, "PNL1_harrowPanel__unlockio", panel->unlockio_, error)) {
    return nullptr;
  }
  panel->record_ = static_cast<unsigned char*>(controlPanel());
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
  const std::string path = panel->path_;
  panel.reset();
  void* const resident = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (resident == nullptr)
    return true;
  dlclose(resident);
  return false;
}

}  // namespace harrow::sim
