// Conversions through a simulator's custom conversion table.

#include "custom_conversion.h"

#include "text_scan.h"

#include <array>
#include <cstring>

using namespace harrow::models;

namespace harrow::models::custom {

bool emit_text_of(const TypeConversionTable* table, const void* value, EmitFunction emit, void* user) {
  // Query (1, 0) asks whether the table prints values; convert with CONVERT_TEXT answers with a
  // pointer to the text pointer, and a null or empty text counts as no answer.
  if (!emit || !supports(table, 1, 0) || !table->convert)
    return false;
  const auto* text = static_cast<const char* const*>(table->convert(CONVERT_TEXT, value));
  if (!text || !*text)
    return false;
  emit(*text, user);
  return true;
}

Comparison compare_with(const TypeConversionTable* table, int32_t* flags, const void* a, const void* b) {
  if (!table || table->version < 1 || !table->compare)
    return {false, 0};
  // A null flags pointer is replaced by a scratch word, so the table always gets a valid flag
  // word.
  FlagWord word(flags);
  // Tables of version 2 or more update the flag word themselves; a version 1 table fills a
  // separate result, which updateCompareResult then folds into the flags.
  if (sees_stored_values(*table))
    return {true, table->compare(word.get(), a, b)};
  int32_t result = 0;
  table->compare(&result, a, b);
  updateCompareResult(result, word.get());
  return {true, result};
}

Comparison compare_with_tolerance(const TypeConversionTable* table, int32_t* flags, const void* a,
                                  const void* b, const RealTolerance* tolerance) {
  // Older tables end before the tolerance field: never read it from them.
  if (!table || !tolerance || !sees_stored_values(*table) || !table->compareWithTolerance) {
    return {false, 0};
  }
  FlagWord word(flags);
  return {true, table->compareWithTolerance(word.get(), a, b, tolerance)};
}

}  // namespace harrow::models::custom

namespace {

// Reads the converted value of a numeric kind as a double.
bool read_converted(int32_t kind, const void* converted, double* out) {
  if (!converted)
    return false;
  switch (kind) {
    case CONVERT_DOUBLE:
      // memcpy reads the converted bytes without assuming the returned pointer is aligned for the
      // type.
      std::memcpy(out, converted, sizeof(double));
      return true;
    case CONVERT_FLOAT: {
      float value;
      std::memcpy(&value, converted, sizeof value);
      *out = value;
      return true;
    }
    // The callers ask only for the two integer kinds besides double and float, so any other kind
    // is read as int32_t.
    default: {
      int32_t value;
      std::memcpy(&value, converted, sizeof value);
      *out = value;
      return true;
    }
  }
}

}  // namespace

extern "C" {

int32_t VTable_to_double(const void* value, const TypeConversionTable* table, double* out) {
  if (!value || !out || !table || !table->convert)
    return 0;
  constexpr std::array kinds{CONVERT_DOUBLE, CONVERT_FLOAT, CONVERT_INT_4, CONVERT_INT_3};
  // Kinds are tried in this order and the first supported one decides: if its conversion returns
  // null, the call fails without trying the next kind.
  for (const int32_t kind : kinds) {
    if (!custom::supports(table, 0, kind))
      continue;
    double converted = 0.0;
    if (!read_converted(kind, table->convert(kind, value), &converted))
      return 0;
    *out = converted;
    return 1;
  }
  return 0;
}

int32_t VTable_to_long(const void* value, const TypeConversionTable* table, int32_t* out) {
  if (!value || !out || !table || !table->convert)
    return 0;
  // Same rule with the two integer kinds only; the converted value is copied as a 32-bit integer.
  for (const int32_t kind : {CONVERT_INT_4, CONVERT_INT_3}) {
    if (!custom::supports(table, 0, kind))
      continue;
    const void* converted = table->convert(kind, value);
    if (!converted)
      return 0;
    std::memcpy(out, converted, sizeof(int32_t));
    return 1;
  }
  return 0;
}

int32_t is_VTable_double_conversion_allowed(const TypeConversionTable* table) {
  // Any one supported numeric kind is enough, so the order here does not change the answer.
  for (const int32_t kind : {CONVERT_INT_4, CONVERT_INT_3, CONVERT_DOUBLE, CONVERT_FLOAT}) {
    if (custom::supports(table, 0, kind))
      return 1;
  }
  return 0;
}

int32_t is_VTable_long_convertion_allowed(const TypeConversionTable* table) {
  return custom::supports(table, 0, CONVERT_INT_4) || custom::supports(table, 0, CONVERT_INT_3);
}

int32_t string_to_VTable(const char* text, const TypeConversionTable* table, void* out, const char** end) {
  if (!text || !out || !custom::supports(table, 0, 1) || !table->fromText)
    return 0;
  const char* cursor = text;
  // Query (0, 1) asks whether the table reads text; the position the table advances cursor to is
  // not used.
  if (!table->fromText(1, &cursor, out))
    return 0;
  set_end(end, text + std::strlen(text));  // the table consumes the whole text
  return 1;
}

}  // extern "C"
