// Type utilities of the sensor-voting model's array types.

#include "probe_types.h"

HARROW_DEFINE_ARRAY_TYPE(array_int_10, rtk_int, 10)
HARROW_DEFINE_ARRAY_TYPE(array_int_6, rtk_int, 6)
HARROW_DEFINE_ARRAY_TYPE(array_real_4, rtk_real, 4)
