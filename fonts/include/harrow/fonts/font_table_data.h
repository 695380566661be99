#ifndef HARROW_FONTS_FONT_TABLE_DATA_H
#define HARROW_FONTS_FONT_TABLE_DATA_H

// The generated font table linked into this module (target harrow_font_table, and glyphbank
// internally): the same bytes in every copy.

#include <cstddef>
#include <cstdint>
#include <span>

#include "vgl/font_table.h"

// NOLINTBEGIN(readability-identifier-naming): the font table's data symbols

extern "C" {
extern const std::uint8_t harrowPanel_glyphbank[];
extern const std::uint8_t harrowPanel_glyphbank_end[];
}

namespace harrow::fonts {

inline const vgl_font_set* program_font_table() {
  return reinterpret_cast<const vgl_font_set*>(harrowPanel_glyphbank);
}

// Every byte of the table as linked, padding included.
inline std::span<const std::uint8_t> program_font_table_bytes() {
  return {harrowPanel_glyphbank, static_cast<std::size_t>(harrowPanel_glyphbank_end - harrowPanel_glyphbank)};
}

}  // namespace harrow::fonts

// NOLINTEND(readability-identifier-naming)
#endif
