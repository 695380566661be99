#ifndef HARROW_MODELS_FUSION_PROBE_TYPES_H
#define HARROW_MODELS_FUSION_PROBE_TYPES_H

// The type-utilities records the sensor-voting model's mapping tables point to.

#include <harrow/pmi/abi.h>

namespace harrow::models::probe_types {

// Filled in once the value layer's records are available to this library.
inline constexpr const TypeUtils* real = nullptr;
inline constexpr const TypeUtils* integer = nullptr;
inline constexpr const TypeUtils* boolean = nullptr;
inline constexpr const TypeUtils* arrayInt10 = nullptr;
inline constexpr const TypeUtils* arrayInt6 = nullptr;
inline constexpr const TypeUtils* arrayReal4 = nullptr;

}  // namespace harrow::models::probe_types

#endif
