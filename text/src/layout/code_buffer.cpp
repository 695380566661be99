/*
 * Checks 32-bit code arrays for negative codes and copies them, up to their first 0, into 16-bit
 * code buffers such as the shared glob_us_string.
 */
#include "layout/code_buffer.h"

#include <algorithm>

vgl_code_buffer glob_us_string{};

bool vgl_unicode_codes_valid(const std::int32_t* codes, std::uint32_t count) {
  // Only codes before the first 0 or before count are checked, so an empty array counts as valid.
  for (std::uint32_t i = 0; i < count && codes[i] != 0; ++i) {
    if (codes[i] < 0) {
      return false;
    }
  }
  return true;
}

std::uint32_t vgl_store_unicode(vgl_code_buffer& buffer, const std::int32_t* codes, std::uint32_t limit) {
  const std::uint32_t capacity = std::min(limit, kVglMaxAreaCodes);
  std::uint32_t stored = 0;
  while (stored < capacity && codes[stored] != 0) {
    // The cast keeps only the low 16 bits, so a code above 65535 is stored truncated.
    buffer[stored] = static_cast<std::uint16_t>(codes[stored]);
    ++stored;
  }
  buffer[stored] = 0;
  return stored;
}
