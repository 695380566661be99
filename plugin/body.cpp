// The display plug-in's body: the runtime and the panel behind one table for the front. It is
// never unloaded (RTLD_NODELETE by the front, -z nodelete at link), so its code and the GL
// libraries it depends on stay mapped while a drawing thread released at unload ends.

#include <cstdio>
#include <cstdlib>

#include "harrow/environment.h"
#include "harrow/export.h"
#include "harrow/panel/descriptor.h"
#include "harrow/runtime/application.h"
#include "panel_body.h"

namespace {

// Whether the record of this body (one at a time: the front's, made at each load) has been asked
// to serve; only its first opening does, the server lives with the record.
bool g_serve_asked = false;

Application* allocate(const void* module_address) {
  g_serve_asked = false;
  return Application_Allocate(&g_application_data, module_address);
}

// HARROW_SERVE=[HOST:]PORT serves the panel to web browsers from its first opening on (the
// server lives with the record); the page's address, or why it cannot be served, goes to the
// error stream. A panel that cannot be served as asked does not open.
bool serve_if_asked(Application* application) {
  const char* address = std::getenv("HARROW_SERVE");
  if (g_serve_asked || address == nullptr || address[0] == '\0') {
    return true;
  }
  g_serve_asked = true;
  const int view_only = harrow::environment_flag("HARROW_SERVE_VIEW_ONLY") ? 1 : 0;
  char message[512];
  if (Application_Serve(application, address, view_only, message, sizeof message) == 0) {
    std::fprintf(stderr, "PNL1_harrowPanel: cannot serve the panel: %s\n", message);
    g_serve_asked = false;
    return false;
  }
  std::fprintf(stderr, "PNL1_harrowPanel: serving the panel at %s\n", message);
  return true;
}

int open(Application* application) {
  if (application == nullptr) {
    return 0;
  }
  Application_UseSystemEvents(application, 1);
  if (Application_GetWindow(application) == 0 && !serve_if_asked(application)) {
    return 0;
  }
  return Application_CreateWindow(application, 0);
}

void* layer_context(Application* application, std::uint32_t index) {
  return Application_GetLayerContext(application, index);
}

constexpr PanelBody kBody{sizeof(PanelBody),      allocate,
                          Application_Release,    layer_context,
                          Application_Cancelled,  Application_Draw,
                          open,                   Application_EnterIOMutex,
                          Application_EndIOMutex, Application_RefreshCallback};

}  // namespace

extern "C" HARROW_API const PanelBody* harrow_panel_body() { return &kBody; }
