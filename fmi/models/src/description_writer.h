#ifndef HARROW_FMI_DESCRIPTION_WRITER_H
#define HARROW_FMI_DESCRIPTION_WRITER_H

// The modelDescription.xml of a model's FMU, written from its variables as they are right
// after the interface's init (the start values). The guid is derived from the rest of the
// description, so it changes exactly when the description does and is the same from build to
// build; the FMU computes it the same way when it is instantiated.

#include "fmu_variables.h"

#include <string>

namespace harrow::fmi {

struct DescribedModel {
  std::string xml;
  std::string guid;
};

// `model_identifier`: the FMU binary's base name, the model's plug-in name. Nothing, and the
// reason in `error`, when a start value cannot be written (not finite).
std::optional<DescribedModel> describe_model(const ModelVariables& model, const std::string& model_identifier,
                                             std::string& error);

}  // namespace harrow::fmi

#endif
