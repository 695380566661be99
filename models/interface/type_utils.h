#ifndef HARROW_MODELS_TYPE_UTILS_H
#define HARROW_MODELS_TYPE_UTILS_H

// Type utilities of the predefined model types (rtk_bool, rtk_char, rtk_int, rtk_real), the
// predefined conversions and comparisons they are built from, and the custom-conversion
// helpers every type shares. Generated enumeration and array types are declared and defined
// with the macros of type_family.h.
//
// Conventions: "int" results are 1 for success or yes, 0 for failure or no; a failed
// conversion leaves its output unchanged. Every from-text and check function accepts a null
// end pointer. Text goes out only through the emit function.

#include "value_types.h"

// NOLINTBEGIN(readability-identifier-naming): the simulator interface's type utilities

// Declares the ten family functions of a type named Name (Name_to_string, string_to_Name, ...)
// and its utilities record _Type_Name_Utils.
#define HARROW_DECLARE_TYPE_FUNCTIONS(Name)                                                           \
  extern "C" {                                                                                        \
  HARROW_API void Name##_to_string(const void* value, EmitFunction emit, void* user);                 \
  HARROW_API int32_t check_##Name##_string(const char* text, const char** end);                       \
  HARROW_API int32_t string_to_##Name(const char* text, void* value, const char** end);               \
  HARROW_API int32_t is_##Name##_double_conversion_allowed(void);                                     \
  HARROW_API int32_t Name##_to_double(const void* value, double* out);                                \
  HARROW_API int32_t is_##Name##_long_convertion_allowed(void);                                       \
  HARROW_API int32_t Name##_to_long(const void* value, int32_t* out);                                 \
  HARROW_API void compare_##Name(int32_t* flags, const void* a, const void* b,                        \
                                 const RealTolerance* tolerance, const char* name, EmitFunction emit, \
                                 void* user);                                                         \
  HARROW_API void get_##Name##_signature(EmitFunction emit, void* user);                              \
  HARROW_API int32_t set_##Name##_default_value(void* value);                                         \
  HARROW_API extern const TypeUtils _Type_##Name##_Utils;                                             \
  }

HARROW_DECLARE_TYPE_FUNCTIONS(rtk_bool)
HARROW_DECLARE_TYPE_FUNCTIONS(rtk_char)
HARROW_DECLARE_TYPE_FUNCTIONS(rtk_int)
HARROW_DECLARE_TYPE_FUNCTIONS(rtk_real)

extern "C" {

// Custom conversion tables of the predefined types: null until a simulator sets one.
HARROW_API extern TypeConversionTable* pSimBoolVTable;
HARROW_API extern TypeConversionTable* pSimCharVTable;
HARROW_API extern TypeConversionTable* pSimLongVTable;    // rtk_int
HARROW_API extern TypeConversionTable* pSimDoubleVTable;  // rtk_real

// cmp < 0: flags |= LESS|DIFFERENT; cmp > 0: GREATER|DIFFERENT; 0: EQUAL.
HARROW_API void updateCompareResult(int32_t cmp, int32_t* flags);

// Predefined comparisons: OR the flags (a null flag word is allowed) and return -1, 0 or 1.
// bool, char and enum compare for equality only (-1 when different, no order bits).
HARROW_API int32_t predef_compare_rtk_bool(int32_t* flags, rtk_bool a, rtk_bool b);
HARROW_API int32_t predef_compare_rtk_char(int32_t* flags, rtk_char a, rtk_char b);
HARROW_API int32_t predef_compare_enum(int32_t* flags, int32_t a, int32_t b);
HARROW_API int32_t predef_compare_rtk_int(int32_t* flags, rtk_int a, rtk_int b);
// |a - b| against an absolute tolerance, or one relative to b; AT_LIMIT when the decision was
// taken within 2^-51 |b| of the tolerance. NaN is never equal; equal infinities are equal.
HARROW_API int32_t predef_compare_rtk_real(int32_t* flags, rtk_real a, rtk_real b,
                                           const RealTolerance* tolerance);

// Predefined parsers (text, output, end pointer -> 1 or 0).
HARROW_API int32_t predef_string_to_rtk_bool(const char* text, rtk_bool* out, const char** end);
HARROW_API int32_t predef_string_to_rtk_char(const char* text, rtk_char* out, const char** end);
// One character or escape, without quotes.
HARROW_API int32_t predef_string_to_rtk_char_helper(const char* text, rtk_char* out, const char** end);
HARROW_API int32_t predef_string_to_rtk_int(const char* text, rtk_int* out, const char** end);
HARROW_API int32_t predef_string_to_rtk_real(const char* text, rtk_real* out, const char** end);

// Predefined printers.
HARROW_API void predef_rtk_bool_to_string(rtk_bool value, EmitFunction emit, void* user);
HARROW_API void predef_rtk_char_to_string(rtk_char value, EmitFunction emit, void* user);
HARROW_API void predef_rtk_char_to_string_helper(rtk_char value, EmitFunction emit, void* user);
HARROW_API void predef_rtk_int_to_string(rtk_int value, EmitFunction emit, void* user);
// format: one e, f or g conversion of a double; any other format prints with "%.17g".
HARROW_API void predef_rtk_real_to_string(rtk_real value, const char* format, EmitFunction emit, void* user);

// Numeric conversions and text through a custom table (value as the table expects it).
HARROW_API int32_t VTable_to_double(const void* value, const TypeConversionTable* table, double* out);
HARROW_API int32_t VTable_to_long(const void* value, const TypeConversionTable* table, int32_t* out);
HARROW_API int32_t is_VTable_double_conversion_allowed(const TypeConversionTable* table);
HARROW_API int32_t is_VTable_long_convertion_allowed(const TypeConversionTable* table);
HARROW_API int32_t string_to_VTable(const char* text, const TypeConversionTable* table, void* out,
                                    const char** end);

// "E" and "|name" per pair; "(" member signatures separated by "," ")".
HARROW_API void get_enum_signature(const NameValuePair* pairs, int32_t count, EmitFunction emit, void* user);
HARROW_API void get_structure_signature(const MemberDescription* members, int32_t count, EmitFunction emit,
                                        void* user);

}  // extern "C"

// NOLINTEND(readability-identifier-naming)
#endif
