#ifndef HARROW_MODELS_CUSTOM_CONVERSION_H
#define HARROW_MODELS_CUSTOM_CONVERSION_H

// The steps every type family takes when a simulator has installed a custom conversion table
// for the type. Tables below version 2 receive a standard copy of a predefined value (see
// TableArgument); enumerations and arrays always pass their own storage.

#include "type_utils.h"
#include "value_types.h"

namespace harrow::models::custom {

// Query (a, b) answered 1: (1, 0) to text, (0, 1) from text, (0, kind) numeric.
inline bool supports(const TypeConversionTable* table, int32_t a, int32_t b) {
  return table && table->query && table->query(a, b) == 1;
}

inline bool sees_stored_values(const TypeConversionTable& table) { return table.version >= 2; }

// Whether values of a type may become a double or a 32-bit integer: an installed table decides,
// else the family's own answer (numbers yes, arrays no).
inline int32_t double_allowed(const TypeConversionTable* table, int32_t without_table) {
  return table ? is_VTable_double_conversion_allowed(table) : without_table;
}
inline int32_t long_allowed(const TypeConversionTable* table, int32_t without_table) {
  return table ? is_VTable_long_convertion_allowed(table) : without_table;
}

// Emits the text the table makes of the value. False when the table does not print values
// or gives no text, so the caller prints the value itself.
bool emit_text_of(const TypeConversionTable* table, const void* value, EmitFunction emit, void* user);

struct Comparison {
  bool applied;    // the table took the comparison
  int32_t result;  // -1, 0, 1 as the table reported it
};

// The table's plain comparison: version 2 or more with the flag word, version 1 through a
// result updated into the flags; tables of version 0 or without compare are not applied.
Comparison compare_with(const TypeConversionTable* table, int32_t* flags, const void* a, const void* b);

// The table's comparison with a tolerance (version 2 or more only).
Comparison compare_with_tolerance(const TypeConversionTable* table, int32_t* flags, const void* a,
                                  const void* b, const RealTolerance* tolerance);

// Emits the variable's name for a differing value when a name, an emit function and a user
// pointer are all given: the caller collects the names of differing variables.
inline void report_difference(int32_t result, const char* name, EmitFunction emit, void* user) {
  if (result != 0 && emit && name && *name && user)
    emit(name, user);
}

// The flag word to update: the caller's, or a scratch word when none is given.
class FlagWord {
 public:
  explicit FlagWord(int32_t* flags) : target_(flags ? flags : &scratch_) {}
  int32_t* get() const { return target_; }

 private:
  int32_t scratch_ = 0;
  int32_t* target_;
};

}  // namespace harrow::models::custom

#endif
