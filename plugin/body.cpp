// The display plug-in's body: the runtime and the panel behind one table for the front. It is
// never unloaded (RTLD_NODELETE by the front, -z nodelete at link), so its code and the GL
// libraries it depends on stay mapped while a drawing thread released at unload ends.

#include "harrow/export.h"
#include "harrow/panel/descriptor.h"
#include "harrow/runtime/application.h"
#include "panel_body.h"

namespace {

Application* allocate(const void* module_address) {
  return Application_Allocate(&g_application_data, module_address);
}

int open(Application* application) {
  if (application == nullptr) {
    return 0;
  }
  Application_UseSystemEvents(application, 1);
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
