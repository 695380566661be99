#ifndef HARROW_PMI_RTK_H
#define HARROW_PMI_RTK_H

// The model value types as the generated model code stores them.

#include <cstdint>

using rtk_bool = std::uint8_t;  // 0 false, 1 true; any byte may be written by a simulator
using rtk_char = std::int8_t;
using rtk_int = std::int32_t;
using rtk_real = double;

static_assert(sizeof(rtk_bool) == 1 && sizeof(rtk_char) == 1 && sizeof(rtk_int) == 4 &&
              sizeof(rtk_real) == 8);

#endif
