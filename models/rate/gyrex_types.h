#ifndef HARROW_MODELS_RATE_GYREX_TYPES_H
#define HARROW_MODELS_RATE_GYREX_TYPES_H

// The types of the rate model's variables and their type-utilities records, which the mapping
// tables point to: the predefined rtk_real and rtk_bool, and the enumeration teRollMode_Gyrex.

#include "gyrex.h"
#include "type_family.h"

// NOLINTBEGIN(readability-identifier-naming): the rate model's types, named as the model names them

HARROW_DECLARE_ENUM_TYPE(teRollMode_Gyrex)

namespace harrow::models::gyrex_types {

inline constexpr const TypeUtils* real = &_Type_rtk_real_Utils;
inline constexpr const TypeUtils* boolean = &_Type_rtk_bool_Utils;
inline constexpr const TypeUtils* rollMode = &_Type_teRollMode_Gyrex_Utils;

}  // namespace harrow::models::gyrex_types

// NOLINTEND(readability-identifier-naming)
#endif
