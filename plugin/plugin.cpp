// The display plug-in's front: load and unload hooks that own the one Application record of the
// library, and the seven exports, each a translation to the body's table. The front holds no GL,
// X or panel code: everything that draws lives in the body, which stays mapped after the
// simulator unloads the front, so the unload hook never waits for a frame.

#include "plugin.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "panel_body.h"

namespace {

// Set by the load hook, read by the exports. Null when the body or the record could not be had:
// every export then behaves as without a record.
const PanelBody* g_body = nullptr;
std::atomic<Application*> g_application{nullptr};

Application* application() { return g_application.load(std::memory_order_acquire); }

// Any address inside this library names it: its preferences file and its body sit beside it.
const void* module_address() { return reinterpret_cast<const void*>(&PNL1_harrowPanel__init); }

std::string body_path() {
  Dl_info info{};
  if (dladdr(module_address(), &info) == 0 || info.dli_fname == nullptr) {
    return kPanelBodyFile;
  }
  const std::string front = info.dli_fname;
  const std::size_t slash = front.rfind('/');
  return slash == std::string::npos ? kPanelBodyFile : front.substr(0, slash + 1) + kPanelBodyFile;
}

// Opened by path, so that a copy of the plug-in in another folder has a body (and globals) of
// its own, and never unloaded.
const PanelBody* open_body() {
  const std::string path = body_path();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    std::printf("cannot load the panel: %s\n", dlerror());
    std::fflush(stdout);
    return nullptr;
  }
  auto entry = reinterpret_cast<PanelBodyEntry>(dlsym(handle, kPanelBodyEntry));
  const PanelBody* body = entry != nullptr ? entry() : nullptr;
  if (body == nullptr || body->size != sizeof(PanelBody)) {
    std::printf("cannot load the panel: %s is not this plug-in's body\n", path.c_str());
    std::fflush(stdout);
    return nullptr;
  }
  return body;
}

__attribute__((constructor)) void load_hook() {
  g_body = open_body();
  if (g_body != nullptr) {
    g_application.store(g_body->allocate(module_address()), std::memory_order_release);
  }
}

// Runs under the dynamic loader's lock. The record is released without waiting for its drawing
// thread (which may need that lock to finish a frame): the snapshot is written now, and the
// thread releases its window, context and connection, then the record, once it is free to.
__attribute__((destructor)) void unload_hook() {
  Application* a = g_application.exchange(nullptr, std::memory_order_acq_rel);
  if (a != nullptr) {
    g_body->release(a);
  }
}

}  // namespace

extern "C" {

std::uintptr_t PNL1_harrowPanel_L_control_panel() {
  Application* a = application();
  return a != nullptr ? reinterpret_cast<std::uintptr_t>(g_body->layer_context(a, 0)) : 0;
}

int PNL1_harrowPanel__cancelled() {
  Application* a = application();
  return a != nullptr && g_body->cancelled(a) != 0 ? 1 : 0;
}

int PNL1_harrowPanel__draw() {
  Application* a = application();
  if (a == nullptr) {
    return 0;
  }
  g_body->end_io(a);
  return g_body->draw(a);
}

int PNL1_harrowPanel__init() {
  Application* a = application();
  return a != nullptr ? g_body->open(a) : 0;
}

int PNL1_harrowPanel__lockio() {
  if (Application* a = application(); a != nullptr) {
    g_body->enter_io(a);
  }
  return 0;
}

int PNL1_harrowPanel__refreshCallback(void (*function)()) {
  Application* a = application();
  return a != nullptr ? g_body->refresh_callback(a, function) : 1;
}

int PNL1_harrowPanel__unlockio() {
  if (Application* a = application(); a != nullptr) {
    g_body->end_io(a);
  }
  return 0;
}

}  // extern "C"
