// The model FMU's instance, made for the shared FMI exports: the model's start values, the
// description written from them, and the guid checked against it.

#include "model_interface.h"
#include "model_self.h"
#include "slave.h"

#include <harrow/fmi/fmu_instance.h>

#include <memory>
#include <string>

namespace harrow::fmi {

const char kOneInstanceReason[] = "the model keeps its values in one record per process";

std::unique_ptr<FmuInstance> makeInstance(const InstanceRequest& request, std::string& refusal) {
  PmiInit();  // the start values, which the description is written from
  auto self = describeSelf(refusal);
  if (!self) {
    return nullptr;
  }
  if (self->description.guid != request.guid) {
    refusal = std::string("the guid \"") + request.guid + "\" is not this FMU's \"" + self->description.guid +
              "\": the modelDescription.xml does not belong to this binary";
    return nullptr;
  }
  return std::make_unique<Slave>(request.name, request.functions, request.loggingOn,
                                 std::move(self->variables));
}

}  // namespace harrow::fmi
