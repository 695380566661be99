#ifndef VGL_RICH_TEXT_H
#define VGL_RICH_TEXT_H

/* Rich text: a byte string in which escape sequences (the byte 27 and a command byte, some
 * with an argument) change colour, background, font, decoration, inverse video and bold from
 * one character to the next and repeat a stretch of text. A carriage return (13) starts a
 * new line aligned on its own, a line feed (10) moves down without returning left.
 *
 *   27 'A' c   foreground colour c        27 'B' c   background colour c
 *   27 'C' f   font f                     27 '@' b   frame bits b (top, bottom, left, right)
 *   27 'N'     frame on                   27 'O'     frame off
 *   27 'H'/'I' underline on/off           27 'L'/'M' strike-through on/off
 *   27 'D'/'E' inverse video on/off       27 'J'/'K' bold on/off
 *   27 'P' n   repeat start: the stretch up to 27 'Q' is drawn n + 1 times (n at most 255)
 *
 * Arguments c, f and n are one character of the context's encoding, b one byte. The text ends
 * at the first 0 byte or after `length` bytes (at most 1024), whichever comes first; a 0
 * argument is written with the escaped encoding ("\u0000"). A command cut off by the end of
 * the text is dropped. Lines beyond the sixteenth are aligned like the sixteenth. */

#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the text interface of the graphics library

#ifdef __cplusplus
extern "C" {
#endif

/* Longest rich text in bytes. */
#define VGL_RICH_TEXT_MAX_BYTES 1024

/* Writes the rich text at (x, y) with the font of vglIndexFonti and the alignment of
 * vglSetTextAlignment. A null string or a negative length records VGL_ERR_WRITE_RICH_TEXT
 * with value 0; a length above 1024 records it with the length and writes the first 1024
 * bytes. Colour, font, line width, transparency, texture and halo are left as found; bold and
 * inverse video are off afterwards. Not drawn inside vglBegin / vglEnd. */
void vgluWriteRichText(float x, float y, const char* string, int32_t length);

#ifdef __cplusplus
}
#endif

// NOLINTEND(readability-identifier-naming)
#endif
