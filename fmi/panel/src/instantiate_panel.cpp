// The panel FMU's instance, made for the shared FMI exports: the guid checked, and a record of
// the runtime allocated for it.

#include <harrow/fmi/fmu_instance.h>

#include <memory>
#include <string>

#include "harrow/panel/descriptor.h"
#include "harrow/runtime/application.h"
#include "panel_instance.h"
#include "panel_variables.h"

namespace harrow::fmi {
namespace {

// Any address inside this library names it to the runtime.
const void* moduleAddress() { return reinterpret_cast<const void*>(&moduleAddress); }

}  // namespace

const char kOneInstanceReason[] = "the panel's graphics state is one per library";

std::unique_ptr<FmuInstance> makeInstance(const InstanceRequest& request, std::string& refusal) {
  const std::string& guid = harrow::panel_fmu::panelDescription().guid;
  if (guid != request.guid) {
    refusal = std::string("the guid \"") + request.guid + "\" is not this FMU's \"" + guid +
              "\": the modelDescription.xml does not belong to this binary";
    return nullptr;
  }
  Application* application = Application_Allocate(&g_application_data, moduleAddress());
  if (application == nullptr) {
    refusal = "the panel's record cannot be allocated";
    return nullptr;
  }
  return std::make_unique<harrow::panel_fmu::PanelInstance>(request.name, request.functions, request.visible,
                                                            request.loggingOn, application);
}

}  // namespace harrow::fmi
