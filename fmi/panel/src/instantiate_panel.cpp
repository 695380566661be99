// The panel FMU's part of fmi2Instantiate: its description's guid, and its instance over a record
// of the runtime.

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
const void* module_address() { return reinterpret_cast<const void*>(&module_address); }

}  // namespace

const char kOneInstanceReason[] = "the panel's graphics state is one per library";

std::optional<std::string> description_guid(std::string&) { return panel_fmu::panel_description().guid; }

std::unique_ptr<FmuInstance> make_instance(const InstanceRequest& request, std::string& refusal) {
  Application* application = Application_Allocate(&g_application_data, module_address());
  if (application == nullptr) {
    refusal = "the panel's record cannot be allocated";
    return nullptr;
  }
  return std::make_unique<panel_fmu::PanelInstance>(request.visible, application);
}

}  // namespace harrow::fmi
