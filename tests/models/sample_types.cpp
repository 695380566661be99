/*
 * Defines the type records declared in sample_types.h: an enum whose values each have a qualified
 * and a bare name, four array types including an array of arrays, and SampleRecord's member list
 * with offsets and type records.
 */
#include "sample_types.h"

HARROW_DEFINE_ENUM_TYPE(sample_mode, {"Pkg::off", 0}, {"off", 0}, {"Pkg::nominal", 1}, {"nominal", 1},
                        {"Pkg::failsoft", 2}, {"failsoft", 2})
HARROW_DEFINE_ARRAY_TYPE(array_int_3, rtk_int, 3)
HARROW_DEFINE_ARRAY_TYPE(array_real_2, rtk_real, 2)
HARROW_DEFINE_ARRAY_TYPE(array_array_int_3_2, array_int_3, 2)
HARROW_DEFINE_ARRAY_TYPE(array_sample_mode_2, sample_mode, 2)

const MemberDescription kSampleRecordMembers[4] = {
    {"count", offsetof(SampleRecord, count), &_Type_rtk_int_Utils},
    {"level", offsetof(SampleRecord, level), &_Type_rtk_real_Utils},
    {"on", offsetof(SampleRecord, on), &_Type_rtk_bool_Utils},
    {"history", offsetof(SampleRecord, history), &_Type_array_int_3_Utils},
};
