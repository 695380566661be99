#ifndef HARROW_MODELS_FUSION_PROBE_TYPES_H
#define HARROW_MODELS_FUSION_PROBE_TYPES_H

// The types of the sensor-voting model's variables and their type-utilities records, which the
// mapping tables point to: the predefined rtk_real, rtk_int and rtk_bool, and the three arrays.

#include "probe.h"
#include "type_family.h"

// NOLINTBEGIN(readability-identifier-naming): the sensor-voting model's types, named as the model names them

HARROW_DECLARE_ARRAY_TYPE(array_int_10)
HARROW_DECLARE_ARRAY_TYPE(array_int_6)
HARROW_DECLARE_ARRAY_TYPE(array_real_4)

namespace harrow::models::probe_types {

inline constexpr const TypeUtils* real = &_Type_rtk_real_Utils;
inline constexpr const TypeUtils* integer = &_Type_rtk_int_Utils;
inline constexpr const TypeUtils* boolean = &_Type_rtk_bool_Utils;
inline constexpr const TypeUtils* arrayInt10 = &_Type_array_int_10_Utils;
inline constexpr const TypeUtils* arrayInt6 = &_Type_array_int_6_Utils;
inline constexpr const TypeUtils* arrayReal4 = &_Type_array_real_4_Utils;

}  // namespace harrow::models::probe_types

// NOLINTEND(readability-identifier-naming)
#endif
