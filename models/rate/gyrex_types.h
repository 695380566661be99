#ifndef HARROW_MODELS_RATE_GYREX_TYPES_H
#define HARROW_MODELS_RATE_GYREX_TYPES_H

// The type-utilities records the rate model's mapping tables point to.

#include <harrow/pmi/abi.h>

namespace harrow::models::gyrex_types {

// Filled in once the value layer's records are available to this library.
inline constexpr const TypeUtils* real = nullptr;
inline constexpr const TypeUtils* boolean = nullptr;
inline constexpr const TypeUtils* rollMode = nullptr;

}  // namespace harrow::models::gyrex_types

#endif
