#ifndef HARROW_FMI_MODEL_SELF_H
#define HARROW_FMI_MODEL_SELF_H

// The model the glue is linked into, described as its FMU shows it. The model must be in the
// state right after the interface's init: its values then are the start values.

#include "description_writer.h"

#include <optional>
#include <string>

namespace harrow::fmi {

struct DescribedSelf {
  ModelVariables variables;
  DescribedModel description;
};

std::optional<DescribedSelf> describe_self(std::string& error);

}  // namespace harrow::fmi

#endif
