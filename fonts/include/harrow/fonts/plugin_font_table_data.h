#ifndef HARROW_FONTS_PLUGIN_FONT_TABLE_DATA_H
#define HARROW_FONTS_PLUGIN_FONT_TABLE_DATA_H

// The display plug-in's font table (target harrow_font_table_plugin): the fonts of the
// program's table in the plug-in layout. Its page descriptors hold 64-bit page addresses.

#include <cstdint>

#include "vgl/font_table.h"

// NOLINTBEGIN(readability-identifier-naming): the font table's data symbols

extern "C" {
extern const std::uint8_t PNL1_harrowPanel_glyphbank[];
}

namespace harrow::fonts {

inline const vgl_plugin_font_set* plugin_font_table() {
  return reinterpret_cast<const vgl_plugin_font_set*>(PNL1_harrowPanel_glyphbank);
}

}  // namespace harrow::fonts

// NOLINTEND(readability-identifier-naming)
#endif
