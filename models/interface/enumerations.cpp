// Enumerations as text: names from a table of name/value pairs.

#include "converters.h"
#include "text_scan.h"

#include <cstring>

using namespace harrow::models;

extern "C" {

void EnumToString(int32_t value, const NameValuePair* table, int32_t count, EmitFunction emit, void* user) {
  if (!emit)
    return;
  // Pairs are searched in table order and the first with the value wins; a null table or a count
  // of 0 or less prints "?".
  for (int32_t i = 0; table && i < count; ++i) {
    if (table[i].name && table[i].value == value) {
      emit(table[i].name, user);
      return;
    }
  }
  emit("?", user);
}

int32_t StringToEnum(const char* text, int32_t* value, const NameValuePair* table, int32_t count,
                     const char** end) {
  if (!text || !table || count < 0)
    return 0;
  const char* start = skip_blanks(text);
  const NameValuePair* best = nullptr;
  size_t best_length = 0;
  for (int32_t i = 0; i < count; ++i) {
    const char* name = table[i].name;
    if (!name || *name == '\0')
      continue;  // an empty name would match any text
    const size_t length = std::strlen(name);
    // Only a strictly longer name replaces the best, so the first of equally long names stays.
    // Names "on" and "one" against "onex" give "one" with end at "x": no word boundary is
    // required.
    if (length > best_length && std::strncmp(start, name, length) == 0) {
      best = &table[i];
      best_length = length;
    }
  }
  if (!best)
    return 0;
  // A null value only checks the text; end is still set.
  if (value)
    *value = best->value;
  set_end(end, start + best_length);
  return 1;
}

}  // extern "C"
