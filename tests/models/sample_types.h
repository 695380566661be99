#ifndef HARROW_TESTS_MODELS_SAMPLE_TYPES_H
#define HARROW_TESTS_MODELS_SAMPLE_TYPES_H

// Generated-style types for the value-layer tests and the fuzzer, made with the same macros
// the model libraries use.

#include "type_family.h"

// NOLINTBEGIN(readability-identifier-naming): model types, named as a model names its types

typedef int32_t sample_mode;
typedef rtk_int array_int_3[3];
typedef rtk_real array_real_2[2];
typedef array_int_3 array_array_int_3_2[2];
typedef sample_mode array_sample_mode_2[2];

HARROW_DECLARE_ENUM_TYPE(sample_mode)
HARROW_DECLARE_ARRAY_TYPE(array_int_3)
HARROW_DECLARE_ARRAY_TYPE(array_real_2)
HARROW_DECLARE_ARRAY_TYPE(array_array_int_3_2)
HARROW_DECLARE_ARRAY_TYPE(array_sample_mode_2)

// A structure described by a member list, as generated code describes its records.
struct SampleRecord {
  rtk_int count;
  rtk_real level;
  rtk_bool on;
  array_int_3 history;
};
extern const MemberDescription kSampleRecordMembers[4];

// NOLINTEND(readability-identifier-naming)
#endif
