/*
 * Supplies the ten type utilities once per kind of generated type. EnumFamily covers 32-bit
 * enumerations and ArrayFamily fixed-size arrays, each instantiated with a small traits struct
 * that the definition macros generate. Text and comparison functions first offer the work to the
 * type's custom-conversion table through the custom helpers, and use the built-in routines when it
 * does not take it. Numeric conversions go wholly to the table once one is set, and for arrays
 * always. ArrayFamily reaches its elements only through the element's TypeUtils record, so arrays
 * of enumerations or of arrays nest without further code. HARROW_DEFINE_TYPE_FUNCTIONS turns a
 * family into exported C functions plus the _Type_<Name>_Utils record pointing at them, with
 * Family::kSize as its size.
 */
#ifndef HARROW_MODELS_TYPE_FAMILY_H
#define HARROW_MODELS_TYPE_FAMILY_H

// Type utilities of generated model types, written once per family.
//
// A generated enumeration or array type gets its ten exported functions, its utilities record
// _Type_<Name>_Utils and its custom-conversion pointer pSim<Name>VTable from one macro line in
// one source file of the model library, at global scope. The C type itself comes first:
//
//   // header of the model (optional declarations for other sources)
//   typedef int32_t teRollMode_Gyrex;                // enumerations are stored in 32 bits
//   typedef rtk_int array_int_10[10];
//   HARROW_DECLARE_ENUM_TYPE(teRollMode_Gyrex)
//   HARROW_DECLARE_ARRAY_TYPE(array_int_10)
//
//   // one source file
//   HARROW_DEFINE_ENUM_TYPE(teRollMode_Gyrex,
//                           {"Gyrex::off", 0}, {"off", 0}, {"Gyrex::nominal", 1},
//                           {"nominal", 1}, {"Gyrex::failsoft", 2}, {"failsoft", 2})
//   HARROW_DEFINE_ARRAY_TYPE(array_int_10, rtk_int, 10)
//
// The enumeration line also defines the pair table teRollMode_Gyrex_values (internal) and the
// exported count teRollMode_Gyrex_nb_values. The element of an array may be any type that has
// a _Type_<Element>_Utils record: a predefined type, an enumeration or another array.

#include "converters.h"
#include "custom_conversion.h"
#include "text_scan.h"
#include "type_utils.h"

#include <cstring>
#include <iterator>

namespace harrow::models {

// Reads through memcpy, so the storage behind a void pointer needs no alignment for T; it must
// hold sizeof(T) readable bytes.
template <typename T>
T load_value(const void* address) {
  T value;
  std::memcpy(&value, address, sizeof value);
  return value;
}

// Writes exactly sizeof(T) bytes. Callers name T where the argument's own type would differ, as in
// store_value<int32_t>(value, 0).
template <typename T>
void store_value(void* address, T value) {
  std::memcpy(address, &value, sizeof value);
}

// Enumeration stored as a 32-bit integer. Traits: values (pointer to the name/value pairs),
// count, table() (the type's custom-conversion pointer).
template <typename Traits>
struct EnumFamily {
  // Enumerations occupy 4 bytes, which the static_assert in HARROW_DEFINE_ENUM_TYPE enforces on
  // the C type.
  static constexpr int32_t kSize = sizeof(int32_t);

  // A null value or emit writes nothing.
  static void to_text(const void* value, EmitFunction emit, void* user) {
    if (!value || !emit)
      return;
    if (custom::emit_text_of(Traits::table(), value, emit, user))
      return;
    // The built-in text comes from the name/value pairs, searched with their count.
    EnumToString(load_value<int32_t>(value), Traits::values, Traits::count, emit, user);
  }
  // Stores only on success.
  static int32_t from_text(const char* text, void* value, const char** end) {
    // A null value is accepted: the table is then skipped and the text is only parsed, with end
    // passed on to StringToEnum.
    if (!text)
      return 0;
    text = skip_blanks(text);
    // The table is offered the text before the pairs, so a table that accepts it overrides the
    // built-in names.
    if (value && string_to_VTable(text, Traits::table(), value, end))
      return 1;
    int32_t parsed = 0;
    if (!StringToEnum(text, &parsed, Traits::values, Traits::count, end))
      return 0;
    if (value)
      store_value(value, parsed);
    return 1;
  }
  static int32_t check(const char* text, const char** end) {
    // Parsing into a local keeps a check from writing caller memory.
    int32_t scratch = 0;
    return from_text(text, &scratch, end);
  }
  // The 1 is passed with the table to custom::double_allowed, where the array family passes 0.
  static int32_t double_allowed() { return custom::double_allowed(Traits::table(), 1); }
  static int32_t long_allowed() { return custom::long_allowed(Traits::table(), 1); }
  static int32_t to_double(const void* value, double* out) {
    if (!value || !out)
      return 0;
    // Unlike the predefined types, the table is handed the stored 32-bit value directly, with no
    // standard copy, and its answer is final.
    if (const TypeConversionTable* table = Traits::table()) {
      return VTable_to_double(value, table, out);
    }
    *out = load_value<int32_t>(value);
    return 1;
  }
  static int32_t to_long(const void* value, int32_t* out) {
    if (!value || !out)
      return 0;
    if (const TypeConversionTable* table = Traits::table()) {
      return VTable_to_long(value, table, out);
    }
    *out = load_value<int32_t>(value);
    return 1;
  }
  static void compare(int32_t* flags, const void* a, const void* b, const RealTolerance*, const char* name,
                      EmitFunction emit, void* user) {
    if (!a || !b)
      return;
    // Enumerations ignore the tolerance: neither the table nor predef_compare_enum receives it.
    custom::Comparison c = custom::compare_with(Traits::table(), flags, a, b);
    if (!c.applied) {
      c.result = predef_compare_enum(flags, load_value<int32_t>(a), load_value<int32_t>(b));
    }
    custom::report_difference(c.result, name, emit, user);
  }
  static void signature(EmitFunction emit, void* user) {
    get_enum_signature(Traits::values, Traits::count, emit, user);
  }
  static int32_t set_default(void* value) {
    if (!value)
      return 0;
    // Stores 0 whether or not any pair holds the value 0.
    store_value<int32_t>(value, 0);
    return 1;
  }
};

// Fixed-size array. Traits: ElementType, count, element() (the element's utilities record),
// table() (the type's custom-conversion pointer).
template <typename Traits>
struct ArrayFamily {
  using Element = typename Traits::ElementType;
  static constexpr int32_t kElementSize = sizeof(Element);
  // Element size times count, so array_int_10 of 4-byte rtk_int is 4 × 10 = 40 bytes.
  static constexpr int32_t kSize = kElementSize * Traits::count;

  static void to_text(const void* value, EmitFunction emit, void* user) {
    if (!value || !emit)
      return;
    if (custom::emit_text_of(Traits::table(), value, emit, user))
      return;
    // ArrayToString walks the block in kElementSize strides and formats each element with the
    // element's own toText, so each element's own table, if set, applies to it.
    ArrayToString(value, Traits::element().toText, Traits::count, kElementSize, emit, user);
  }
  // Elements already parsed keep their new values when a later one fails.
  static int32_t from_text(const char* text, void* value, const char** end) {
    if (!text)
      return 0;
    text = skip_blanks(text);
    // The array's own table is offered the whole text first, and only when storage was given.
    if (value && string_to_VTable(text, Traits::table(), value, end))
      return 1;
    // Without a table result, StringToArray parses element by element using the element record,
    // the count and the stride.
    return StringToArray(text, value, &Traits::element(), Traits::count, kElementSize, end);
  }
  static int32_t check(const char* text, const char** end) {
    // A zero-initialized local array of count elements takes the parse, so a check writes no
    // caller memory; this array lives on the stack.
    Element scratch[Traits::count]{};
    return from_text(text, scratch, end);
  }
  // Passes 0 where the scalar and enumeration families pass 1.
  static int32_t double_allowed() { return custom::double_allowed(Traits::table(), 0); }
  static int32_t long_allowed() { return custom::long_allowed(Traits::table(), 0); }
  static int32_t to_double(const void* value, double* out) {
    // Arrays have no built-in numeric conversion: the result rests wholly on VTable_to_double and
    // the type's table pointer, which may be null.
    return VTable_to_double(value, Traits::table(), out);  // arrays are no numbers
  }
  static int32_t to_long(const void* value, int32_t* out) {
    return VTable_to_long(value, Traits::table(), out);
  }
  static void compare(int32_t* flags, const void* a, const void* b, const RealTolerance* tolerance,
                      const char* name, EmitFunction emit, void* user) {
    if (!a || !b)
      return;
    // A table comparison that applied is reported as one result for the whole array. Otherwise
    // ArrayComparison goes element by element with the element's compare, the same tolerance and
    // the same name.
    const custom::Comparison c = custom::compare_with(Traits::table(), flags, a, b);
    if (c.applied) {
      custom::report_difference(c.result, name, emit, user);
      return;
    }
    ArrayComparison(flags, a, b, Traits::element().compare, Traits::count, kElementSize, tolerance, name,
                    emit, user);
  }
  static void signature(EmitFunction emit, void* user) {
    if (!emit)
      return;
    // Example: array_int_10 emits (I,I,I,I,I,I,I,I,I,I), and an array of two arrays of two rtk_int
    // emits ((I,I),(I,I)).
    emit("(", user);
    for (int32_t i = 0; i < Traits::count; ++i) {
      if (i > 0)
        emit(",", user);
      Traits::element().signature(emit, user);
    }
    emit(")", user);
  }
  static int32_t set_default(void* value) {
    if (!value)
      return 0;
    for (int32_t i = 0; i < Traits::count; ++i) {
      // Each element gets its own type's default through setDefault, such as 0 for enumerations.
      // The offset is computed in 64 bits so that i × kElementSize cannot overflow int32_t.
      Traits::element().setDefault(static_cast<char*>(value) + int64_t{i} * kElementSize);
    }
    return 1;
  }
};

}  // namespace harrow::models

// Defines the ten exported functions of type Name as calls into Family, and the record.
#define HARROW_DEFINE_TYPE_FUNCTIONS(Name, Family)                                                           \
  extern "C" {                                                                                               \
  HARROW_API void Name##_to_string(const void* value, EmitFunction emit, void* user) {                       \
    Family::to_text(value, emit, user);                                                                      \
  }                                                                                                          \
  HARROW_API int32_t check_##Name##_string(const char* text, const char** end) {                             \
    return Family::check(text, end);                                                                         \
  }                                                                                                          \
  HARROW_API int32_t string_to_##Name(const char* text, void* value, const char** end) {                     \
    return Family::from_text(text, value, end);                                                              \
  }                                                                                                          \
  HARROW_API int32_t is_##Name##_double_conversion_allowed(void) { return Family::double_allowed(); }        \
  HARROW_API int32_t Name##_to_double(const void* value, double* out) {                                      \
    return Family::to_double(value, out);                                                                    \
  }                                                                                                          \
  HARROW_API int32_t is_##Name##_long_convertion_allowed(void) { return Family::long_allowed(); }            \
  HARROW_API int32_t Name##_to_long(const void* value, int32_t* out) { return Family::to_long(value, out); } \
  HARROW_API void compare_##Name(int32_t* flags, const void* a, const void* b,                               \
                                 const RealTolerance* tolerance, const char* name, EmitFunction emit,        \
                                 void* user) {                                                               \
    Family::compare(flags, a, b, tolerance, name, emit, user);                                               \
  }                                                                                                          \
  HARROW_API void get_##Name##_signature(EmitFunction emit, void* user) { Family::signature(emit, user); }   \
  HARROW_API int32_t set_##Name##_default_value(void* value) { return Family::set_default(value); }          \
  HARROW_API extern const TypeUtils _Type_##Name##_Utils;                                                    \
  const TypeUtils _Type_##Name##_Utils = {                                                                   \
      Name##_to_string,       check_##Name##_string,                                                         \
      string_to_##Name,       is_##Name##_double_conversion_allowed,                                         \
      Name##_to_double,       is_##Name##_long_convertion_allowed,                                           \
      Name##_to_long,         compare_##Name,                                                                \
      get_##Name##_signature, set_##Name##_default_value,                                                    \
      Family::kSize,                                                                                         \
  };                                                                                                         \
  }

// Declarations for headers: the family functions, the record and the custom-conversion pointer.
#define HARROW_DECLARE_ENUM_TYPE(Name)                           \
  HARROW_DECLARE_TYPE_FUNCTIONS(Name)                            \
  extern "C" HARROW_API TypeConversionTable* pSim##Name##VTable; \
  extern "C" HARROW_API const int32_t Name##_nb_values;

// Unlike the enumeration declaration, this one declares no value count.
#define HARROW_DECLARE_ARRAY_TYPE(Name) \
  HARROW_DECLARE_TYPE_FUNCTIONS(Name)   \
  extern "C" HARROW_API TypeConversionTable* pSim##Name##VTable;

// Enumeration Name (a 32-bit integer type) with its name/value pairs in order, each pair as
// {"name", value}. The first pair holding a value names it in text.
#define HARROW_DEFINE_ENUM_TYPE(Name, ...)                                            \
  static_assert(sizeof(Name) == sizeof(int32_t), #Name " must be stored in 32 bits"); \
  extern "C" {                                                                        \
  HARROW_API TypeConversionTable* pSim##Name##VTable = nullptr;                       \
  }                                                                                   \
  namespace {                                                                         \
  constexpr NameValuePair Name##_values[] = {__VA_ARGS__};                            \
  struct Name##_enum_traits {                                                         \
    static constexpr const NameValuePair* values = Name##_values;                     \
    static constexpr int32_t count = static_cast<int32_t>(std::size(Name##_values));  \
    static TypeConversionTable* table() { return pSim##Name##VTable; }                \
  };                                                                                  \
  }                                                                                   \
  extern "C" {                                                                        \
  HARROW_API extern const int32_t Name##_nb_values;                                   \
  const int32_t Name##_nb_values = Name##_enum_traits::count;                         \
  }                                                                                   \
  HARROW_DEFINE_TYPE_FUNCTIONS(Name, ::harrow::models::EnumFamily<Name##_enum_traits>)

// Array Name of Count elements of type Element (which has a _Type_<Element>_Utils record).
#define HARROW_DEFINE_ARRAY_TYPE(Name, Element, Count)                    \
  static_assert(sizeof(Name) == sizeof(Element) * (Count),                \
                #Name " must hold " #Count " elements of " #Element);     \
  extern "C" {                                                            \
  HARROW_API TypeConversionTable* pSim##Name##VTable = nullptr;           \
  }                                                                       \
  namespace {                                                             \
  struct Name##_array_traits {                                            \
    using ElementType = Element;                                          \
    static constexpr int32_t count = (Count);                             \
    static const TypeUtils& element() { return _Type_##Element##_Utils; } \
    static TypeConversionTable* table() { return pSim##Name##VTable; }    \
  };                                                                      \
  }                                                                       \
  HARROW_DEFINE_TYPE_FUNCTIONS(Name, ::harrow::models::ArrayFamily<Name##_array_traits>)

#endif
