#ifndef HARROW_MODELS_VALUE_TYPES_H
#define HARROW_MODELS_VALUE_TYPES_H

// Records shared by the value layer of both model libraries: the predefined value types, the
// type-utilities record every model type carries, custom conversion tables a simulator may
// install, and the descriptions the composite converters walk.
//
// Every record here is read or written by a simulator compiled on its own, so the layouts are
// fixed by the static_asserts below. Fields that were 32 bits on the original 32-bit platform
// but hold pointers are pointer-sized here.

#include <harrow/export.h>

#include <cstddef>
#include <cstdint>

// NOLINTBEGIN(readability-identifier-naming): the simulator interface's records

extern "C" {

typedef uint8_t rtk_bool;  // 0 false, 1 true; any other byte reads as false
typedef int8_t rtk_char;
typedef int32_t rtk_int;
typedef double rtk_real;

// Receives text in one or more pieces. A piece may live in a buffer the next conversion
// reuses: copy what you keep. The result is ignored by the value layer.
typedef int32_t (*EmitFunction)(const char* text, void* user);

struct RealTolerance {
  double value;
  int32_t relative;  // non-zero: value is relative to the second operand
};

// Bits the comparisons OR into the caller's flag word.
enum CompareFlag : int32_t {
  COMPARE_EQUAL = 1,
  COMPARE_DIFFERENT = 2,
  COMPARE_AT_LIMIT = 4,  // decided at the precision limit of the tolerance (reals)
  COMPARE_LESS = 8,      // first operand less than the second
  COMPARE_GREATER = 16,  // first operand greater than the second
};

// ---- Type-utilities record ----------------------------------------------------------------

typedef void (*ToTextFunction)(const void* value, EmitFunction emit, void* user);
typedef int32_t (*CheckTextFunction)(const char* text, const char** end);
typedef int32_t (*FromTextFunction)(const char* text, void* value, const char** end);
typedef int32_t (*ConversionAllowedFunction)(void);
typedef int32_t (*ToDoubleFunction)(const void* value, double* out);
typedef int32_t (*ToLongFunction)(const void* value, int32_t* out);
typedef void (*CompareFunction)(int32_t* flags, const void* a, const void* b, const RealTolerance* tolerance,
                                const char* name, EmitFunction emit, void* user);
typedef void (*SignatureFunction)(EmitFunction emit, void* user);
typedef int32_t (*DefaultValueFunction)(void* value);

struct TypeUtils {
  ToTextFunction toText;
  CheckTextFunction checkText;
  FromTextFunction fromText;
  ConversionAllowedFunction doubleAllowed;
  ToDoubleFunction toDouble;
  ConversionAllowedFunction longAllowed;
  ToLongFunction toLong;
  CompareFunction compare;
  SignatureFunction signature;
  DefaultValueFunction setDefault;
  int32_t size;  // bytes of one value
};

// ---- Custom conversion table a simulator may install for a type ----------------------------

// Kinds of value the convert function is asked for.
enum ConversionKind : int32_t {
  CONVERT_TEXT = 1,    // result points to a text pointer
  CONVERT_INT_3 = 3,   // result points to a 32-bit integer
  CONVERT_INT_4 = 4,   // result points to a 32-bit integer
  CONVERT_FLOAT = 5,   // result points to a single-precision float
  CONVERT_DOUBLE = 6,  // result points to a double
};

typedef int32_t (*ConversionQueryFunction)(int32_t a, int32_t b);
typedef void* (*ConversionConvertFunction)(int32_t kind, const void* value);
typedef int32_t (*ConversionFromTextFunction)(int32_t one, const char** text, void* out);
typedef int32_t (*ConversionCompareFunction)(int32_t* flagsOrResult, const void* a, const void* b);
typedef int32_t (*ConversionCompareToleranceFunction)(int32_t* flags, const void* a, const void* b,
                                                      const RealTolerance* tolerance);

struct TypeConversionTable {
  uint32_t version;  // below 2: functions see a standard copy; 2 or more: the stored value
  ConversionQueryFunction query;
  ConversionConvertFunction convert;
  ConversionFromTextFunction fromText;
  ConversionCompareFunction compare;
  // Present only in tables of version 2 or more; never read from an older table.
  ConversionCompareToleranceFunction compareWithTolerance;
};

// ---- Descriptions walked by the composite converters ----------------------------------------

struct MemberDescription {
  const char* name;
  int32_t offset;  // bytes from the start of the structure
  const TypeUtils* utils;
};

struct NameValuePair {
  const char* name;
  int32_t value;
};

}  // extern "C"

static_assert(sizeof(rtk_bool) == 1 && sizeof(rtk_char) == 1);
static_assert(sizeof(rtk_int) == 4 && sizeof(rtk_real) == 8);
static_assert(sizeof(RealTolerance) == 16 && offsetof(RealTolerance, relative) == 8);
static_assert(offsetof(TypeUtils, size) == 10 * sizeof(void*) && sizeof(TypeUtils) == 88);
static_assert(offsetof(TypeConversionTable, query) == 8);
static_assert(offsetof(TypeConversionTable, compareWithTolerance) == 40);
static_assert(sizeof(TypeConversionTable) == 48);
static_assert(offsetof(MemberDescription, offset) == 8 && offsetof(MemberDescription, utils) == 16);
static_assert(sizeof(MemberDescription) == 24);
static_assert(offsetof(NameValuePair, value) == 8 && sizeof(NameValuePair) == 16);

// NOLINTEND(readability-identifier-naming)
#endif
