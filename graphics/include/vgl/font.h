#ifndef VGL_FONT_H
#define VGL_FONT_H

// Fonts in the graphics context: loading a font table (texture pages uploaded to GL), the
// built-in default stroke font, font look-up and selection, character decoding from byte
// strings, and the text attributes the text calls read (font index, font line width,
// alignment).

#include <stdint.h>

#include "vgl/font_table.h"
#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the graphics library's interface

// Font index of the default font, and "no font page bound".
#define VGL_NO_FONT 0x0FFFFFFF

// Character encodings of byte strings (the context's `encoding` byte; 0 after vglInit).
#define VGL_ENCODING_ESCAPED 0  // bytes are codes; "\uXXXX" gives any 16-bit code
#define VGL_ENCODING_UTF8 1
#define VGL_ENCODING_DOUBLE_BYTE 2  // a byte >= 0x80 and the next one form a code

// Alignment codes of vglSetTextAlignment.
#define VGL_ALIGN_LEFT 0
#define VGL_ALIGN_CENTER 1
#define VGL_ALIGN_RIGHT 2
#define VGL_ALIGN_BOTTOM 0
#define VGL_ALIGN_MIDDLE 1
#define VGL_ALIGN_TOP 2

// Number of font line-width indices (0..7).
#define VGL_FONT_LINE_WIDTH_COUNT 8

// The font table layout vgluLoadFonts reads in this build: the display plug-in carries its
// fonts in the plug-in layout, the program in the standalone layout.
#if HARROW_PLUGIN_BUILD
typedef vgl_plugin_font_set vgl_loadable_font_set;
#else
typedef vgl_font_set vgl_loadable_font_set;
#endif

extern "C" {

// Makes `table` the context's fonts and uploads its texture pages (GL context current), or
// with null leaves only the default font. Refused with VGL_ERR_LOAD_FONTS value 0 inside a
// primitive or for a table whose records do not fit its size (or, in the plug-in build,
// whose version is not 660); a page that cannot be decoded into the texture work buffer is
// skipped with value 1. The table must outlive every text call.
void vgluLoadFonts(const vgl_loadable_font_set* table);

// Record of font `index`, or the default font when the index is not below the font count.
const vgl_font* vex_get_font(uint32_t index);

// The built-in default stroke font: one glyph, an empty box, for every code.
const vgl_font* getDefaultFont(void);

// Makes font `index` current (the default font for an index outside the table).
void vexSelectFont(int32_t index);

// Binds texture page `page` (pages from 1024 on mean page 0) unless it is bound already.
void vexSelectFontTexture(uint32_t page);

// Decodes one character of `bytes` in the context's encoding, stores its code through `code`
// when that is not null and returns the number of bytes it took (1..6). A multi-byte
// sequence cut off by the terminating 0 gives code 0 and stops before the 0.
uint16_t vex_get_char_index(uint16_t* code, const char* bytes);

// Font used by the text calls; VGL_ERR_INDEX_FONT (value = index) outside the table.
void vglIndexFonti(int32_t index);

// Font line-width index 0..7; VGL_ERR_INDEX_FONT_LINE_WIDTH (value = index) when negative or
// inside a primitive (nothing changes) or above 7 (7 is used).
void vglIndexFontLineWidthi(int32_t index);

// Text anchor: horizontal VGL_ALIGN_LEFT/CENTER/RIGHT, vertical VGL_ALIGN_BOTTOM/MIDDLE/TOP.
// VGL_ERR_TEXT_ALIGNMENT (value 0) for any other value.
void vglSetTextAlignment(int32_t horizontal, int32_t vertical);

}  // extern "C"

// NOLINTEND(readability-identifier-naming)
#endif
