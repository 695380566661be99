#ifndef HARROW_TESTS_GRAPHICS_SHIPPED_FONTS_H
#define HARROW_TESTS_GRAPHICS_SHIPPED_FONTS_H

// The font table this build links, in the layout its vgluLoadFonts reads.

#include "harrow/flavour.h"
#include "harrow/fonts/font_table_data.h"
#include "vgl/font.h"
#if HARROW_PLUGIN_BUILD
#include "harrow/fonts/plugin_font_table_data.h"
#endif

namespace harrow::testing {

inline const vgl_loadable_font_set* shipped_table() {
#if HARROW_PLUGIN_BUILD
  return harrow::fonts::plugin_font_table();
#else
  return harrow::fonts::program_font_table();
#endif
}

}  // namespace harrow::testing

#endif
