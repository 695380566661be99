// The model FMU's part of fmi2Instantiate: the model's start values, the description written
// from them (its guid), and the instance over the model's variables.

#include "model_instance.h"
#include "model_interface.h"
#include "model_self.h"

#include <harrow/fmi/fmu_instance.h>

#include <memory>
#include <string>

namespace harrow::fmi {

const char kOneInstanceReason[] = "the model keeps its values in one record per process";

std::optional<std::string> description_guid(std::string& error) {
  PmiInit();  // the start values, which the description is written from
  auto self = describe_self(error);
  if (!self) {
    return std::nullopt;
  }
  return self->description.guid;
}

std::unique_ptr<FmuInstance> make_instance(const InstanceRequest&, std::string& refusal) {
  PmiInit();
  auto self = describe_self(refusal);
  if (!self) {
    return nullptr;
  }
  return std::make_unique<ModelInstance>(std::move(self->variables));
}

}  // namespace harrow::fmi
