// Type utilities of the rate model's enumeration. The first pair holding a value names it.

#include "gyrex_types.h"

HARROW_DEFINE_ENUM_TYPE(teRollMode_Gyrex, {"Gyrex::off", off_Gyrex}, {"off", off_Gyrex},
                        {"Gyrex::nominal", nominal_Gyrex}, {"nominal", nominal_Gyrex},
                        {"Gyrex::failsoft", failsoft_Gyrex}, {"failsoft", failsoft_Gyrex})
