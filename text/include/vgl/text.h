#ifndef VGL_TEXT_H
#define VGL_TEXT_H

/* Writing text: single lines, lines split by carriage returns and line feeds, and text areas
 * broken into lines that fit. Byte strings are decoded in the context's encoding; the
 * Unicode calls take 32-bit codes of which the low 16 bits are used. Text uses the font of
 * vglIndexFonti, the font line width of vglIndexFontLineWidthi and the alignment of
 * vglSetTextAlignment. Invalid arguments record the call's error with value 0 and draw
 * nothing; text inside vglBegin / vglEnd is not drawn and records no error. */

#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the text interface of the graphics library

#ifdef __cplusplus
extern "C" {
#endif

/* Longest text of the single-line and multi-line calls, and of the text areas (codes). */
#define VGL_TEXT_MAX_LINE_CODES 1024
#define VGL_TEXT_MAX_AREA_CODES 4096

/* At most `length` characters, up to a 0 byte; a longer length records VGL_ERR_WRITE_TEXT
 * with value 1024 and writes the first 1024. */
void vgluWriteText(float x, float y, const char* string, int32_t length);
/* At most `count` codes, up to a 0; negative codes are refused; a longer count records
 * VGL_ERR_WRITE_TEXT_UNICODE with the count and writes the first 1024. */
void vgluWriteTextUnicode(float x, float y, const int32_t* codes, int32_t count);

/* A carriage return (13) restarts the next line at the aligned x; a line feed (10) moves the
 * pen down one line. Clamped like the single-line calls (VGL_ERR_WRITE_TEXT_MULTILINE,
 * VGL_ERR_WRITE_TEXT_MULTILINE_UNICODE). */
void vgluWriteTextMultiline(float x, float y, const char* string, int32_t length);
void vgluWriteTextMultilineUnicode(float x, float y, const int32_t* codes, int32_t count);

/* Text in the area with corners (x1, y1) and (x2, y2), broken after spaces and at line
 * separators (10, 13, and the pairs 13 10 and 10 13); longer texts are silently cut to 4096
 * codes. Errors: VGL_ERR_WRITE_TEXT_AREA, VGL_ERR_WRITE_TEXT_AREA_UNICODE. */
void vgluWriteTextArea(float x1, float y1, float x2, float y2, const char* string, int32_t length);
void vgluWriteTextAreaUnicode(float x1, float y1, float x2, float y2, const int32_t* codes, int32_t count);

#ifdef __cplusplus
}
#endif

// NOLINTEND(readability-identifier-naming)
#endif
