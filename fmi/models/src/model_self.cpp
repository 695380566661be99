/*
 * Builds the linked model's FMU variables, and from them its description, out of the interface's
 * mapping tables.
 */
#include "model_self.h"

#include "model_identity.h"
#include "model_interface.h"

#include <harrow/pmi/model_binding.h>

namespace harrow::fmi {

// Each stage leaves its reason in `error` and stops the chain there. A null mapping table is
// refused before describe_variables reads it.
std::optional<DescribedSelf> describe_self(std::string& error) {
  const PmiScope* top = PmiGetMapping();
  if (top == nullptr) {
    error = "the model has no mapping tables";
    return std::nullopt;
  }
  auto variables = describe_variables(*top, pmi::kModelTypeNames, pmi::kModelTypeNameCount, error);
  if (!variables)
    return std::nullopt;
  auto description = describe_model(*variables, kModelIdentifier, error);
  if (!description)
    return std::nullopt;
  return DescribedSelf{std::move(*variables), std::move(*description)};
}

}  // namespace harrow::fmi
