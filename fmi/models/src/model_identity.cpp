/*
 * Defines the modelIdentifier from the macro the build supplies.
 */
#include "model_identity.h"

namespace harrow::fmi {
const char kModelIdentifier[] = HARROW_FMU_MODEL_IDENTIFIER;
}
