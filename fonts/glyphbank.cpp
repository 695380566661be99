// glyphbank: the font table for outside consumers. Loading the library needs no set-up.
#include "harrow/export.h"
#include "harrow/fonts/font_table_data.h"

// NOLINTNEXTLINE(readability-identifier-naming): glyphbank's export
HARROW_EXTERN_C HARROW_API const vgl_font_set* getFontsTable(void) {
  return harrow::fonts::program_font_table();
}
