// The display plug-in: load and unload hooks that own the one Application record of the process,
// and the seven exports, each a translation to the runtime's entry points.

#include "plugin.h"

#include <dlfcn.h>

#include <atomic>

#include "harrow/panel/descriptor.h"
#include "harrow/runtime/application.h"

namespace {

// The record of this library, made by the load hook and freed by the unload hook. Null when the
// allocation failed: every export then behaves as without a record.
std::atomic<Application*> g_application{nullptr};

Application* application() { return g_application.load(std::memory_order_acquire); }

// Any address inside this library names it to the runtime (its preferences file sits beside it).
const void* module_address() { return reinterpret_cast<const void*>(&PNL1_harrowPanel__init); }

// The GL dispatch libraries stay loaded once this library has loaded them. The driver behind them
// keeps its display, screen and worker threads for the process; unloading them with this library
// would start a fresh driver on every later load and leave the old one's threads behind. Their
// own clean-up at unload would also run while the loader is busy unloading this library, from the
// drawing thread that the unload hook waits for.
void keep_gl_libraries_loaded() {
  for (const char* name :
       {"libEGL.so.1", "libOpenGL.so.0", "libGLX.so.0", "libGL.so.1", "libGLdispatch.so.0"}) {
    // Only those already loaded as this library's dependencies; each keeps one reference.
    dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
}

// The descriptor is static data of the library (no initialiser code), so it is complete here
// even though other initialisers of the library may not have run yet.
__attribute__((constructor)) void load_hook() {
  keep_gl_libraries_loaded();
  g_application.store(Application_Allocate(&g_application_data, module_address()), std::memory_order_release);
}

// Stops the drawing thread cooperatively, writes the preferences and the snapshot, and releases
// the window, its connection and the record.
__attribute__((destructor)) void unload_hook() {
  Application* a = g_application.exchange(nullptr, std::memory_order_acq_rel);
  Application_Free(a);
}

}  // namespace

extern "C" {

std::uintptr_t PNL1_harrowPanel_L_control_panel() {
  return reinterpret_cast<std::uintptr_t>(Application_GetLayerContext(application(), 0));
}

int PNL1_harrowPanel__cancelled() { return Application_Cancelled(application()) != 0 ? 1 : 0; }

int PNL1_harrowPanel__draw() {
  Application* a = application();
  if (a == nullptr) {
    return 0;
  }
  Application_EndIOMutex(a);
  return Application_Draw(a);
}

int PNL1_harrowPanel__init() {
  Application* a = application();
  if (a == nullptr) {
    return 0;
  }
  Application_UseSystemEvents(a, 1);
  return Application_CreateWindow(a, 0);
}

int PNL1_harrowPanel__lockio() {
  Application_EnterIOMutex(application());
  return 0;
}

int PNL1_harrowPanel__refreshCallback(void (*function)()) {
  return Application_RefreshCallback(application(), function);
}

int PNL1_harrowPanel__unlockio() {
  Application_EndIOMutex(application());
  return 0;
}

}  // extern "C"
