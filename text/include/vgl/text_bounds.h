#ifndef VGL_TEXT_BOUNDS_H
#define VGL_TEXT_BOUNDS_H

/* Which rectangle a text will occupy, without drawing it: conservative boxes built from the
 * largest glyph metrics of the text (height, line gap, advance), in drawing units. The
 * queries take the font and the alignment codes (0..2 each) as arguments; a font not in the
 * table measures with the default font. An invalid query gives an all-zero record; none
 * records an error, draws, or changes the alignment or colour (they do select the font and
 * reuse the shared code buffer and line table). A null record does nothing.
 *
 * The WithBBox calls draw exactly like the plain calls. */

#include "vgl/numeric_text.h"
#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the text interface of the graphics library

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vgl_text_bounds {
  float x_min;
  float y_min;
  float x_max;
  float y_max;
  uint32_t line_count;
} vgl_text_bounds;

/* Multi-line text as vgluWriteTextMultiline lays it out: the longest carriage-return entry
 * times the largest advance, one line per line feed plus one. Invalid for a null string, a
 * negative length or font, an alignment outside 0..2 (or a negative code before the first 0). */
void vglGetTextMultilineBounds(vgl_text_bounds* bounds, float x, float y, const char* string, int32_t length,
                               int32_t font, int32_t horizontal, int32_t vertical);
void vglGetTextMultilineUnicodeBounds(vgl_text_bounds* bounds, float x, float y, const int32_t* codes,
                                      int32_t count, int32_t font, int32_t horizontal, int32_t vertical);

/* A text area: the full width of the area, the lines of the area's line breaking (in the font
 * of vglIndexFonti) stacked as the vertical alignment places them. */
void vglGetTextAreaBounds(vgl_text_bounds* bounds, float x1, float y1, float x2, float y2, const char* string,
                          int32_t length, int32_t font, int32_t horizontal, int32_t vertical);
void vglGetTextAreaUnicodeBounds(vgl_text_bounds* bounds, float x1, float y1, float x2, float y2,
                                 const int32_t* codes, int32_t count, int32_t font, int32_t horizontal,
                                 int32_t vertical);

/* Rich text, its markup read byte by byte, including its decoration lines. */
void vglGetRichTextBounds(vgl_text_bounds* bounds, float x, float y, const char* string, int32_t length,
                          int32_t font, int32_t horizontal, int32_t vertical);

/* A number as vgluWriteFloat writes it with `font` and `second_font`. With both parts present
 * the context's alignment places the box and line_count is left as it was; with one part
 * present, the multi-line bounds of that part. The format is checked on a copy (the record
 * is never written); a null format gives an all-zero record. */
void vglGetFloatBounds(vgl_text_bounds* bounds, float x, float y, float value,
                       const vglu_float_format* format, int32_t font, int32_t horizontal, int32_t vertical,
                       int32_t second_font);

void vgluWriteTextWithBBox(float x, float y, const char* string, int32_t length);
void vgluWriteTextUnicodeWithBBox(float x, float y, const int32_t* codes, int32_t count);
void vgluWriteTextMultilineWithBBox(float x, float y, const char* string, int32_t length);
void vgluWriteTextMultilineUnicodeWithBBox(float x, float y, const int32_t* codes, int32_t count);
void vgluWriteTextAreaWithBBox(float x1, float y1, float x2, float y2, const char* string, int32_t length);
void vgluWriteTextAreaUnicodeWithBBox(float x1, float y1, float x2, float y2, const int32_t* codes,
                                      int32_t count);
void vgluWriteRichTextWithBBox(float x, float y, const char* string, int32_t length);
void vgluWriteFloatWithBBox(float x, float y, float value, vglu_float_format* format);

#ifdef __cplusplus
}
#endif

// NOLINTEND(readability-identifier-naming)
#endif
