#ifndef HARROW_FMI_MODEL_IDENTITY_H
#define HARROW_FMI_MODEL_IDENTITY_H

// The FMU's modelIdentifier: the model's plug-in name and the base name of the FMU binary.
// Defined once per FMU by the build (model_identity.cpp).

namespace harrow::fmi {
extern const char kModelIdentifier[];
}

#endif
