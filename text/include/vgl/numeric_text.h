#ifndef VGL_NUMERIC_TEXT_H
#define VGL_NUMERIC_TEXT_H

/* Numbers written with a fixed format: integral and fractional digit counts, leading zeros,
 * a sign policy, a decimal-point character, and a split of the text between the font of
 * vglIndexFonti and a second font set by vglSetSecondFontAttributes. */

#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the text interface of the graphics library

#ifdef __cplusplus
extern "C" {
#endif

/* Sign policies of vglu_float_format.sign_mode. */
#define VGLU_SIGN_ALWAYS 0        /* "+" or "-" */
#define VGLU_SIGN_NEVER 1         /* digits only */
#define VGLU_SIGN_NEGATIVE_ONLY 2 /* "-" for negative values */

/* Largest digit counts of a format. */
#define VGLU_FLOAT_MAX_DIGITS 9

/* Format of a written number. `font_split` > 0: the second font begins after font_split - 1
 * fractional digits; <= 0: it takes the last -font_split integral characters (0: it begins
 * with the decimal point); allowed from -integral_digits to fractional_digits + 1. A
 * `decimal_point` of 0 writes no point. The generated panel code of each build fills the
 * record in its own build's field order. */
#if HARROW_PLUGIN_BUILD
typedef struct vglu_float_format {
  int32_t integral_digits;   /* 0..9 */
  int32_t fractional_digits; /* 0..9 */
  int32_t font_split;
  int32_t sign_mode; /* VGLU_SIGN_* */
  uint8_t decimal_point;
  uint8_t leading_zeros; /* non-zero: pad the integral part with zeros */
} vglu_float_format;
#else
typedef struct vglu_float_format {
  int32_t integral_digits;   /* 0..9 */
  int32_t fractional_digits; /* 0..9 */
  int32_t font_split;
  uint8_t decimal_point;
  uint8_t leading_zeros; /* non-zero: pad the integral part with zeros */
  int32_t sign_mode;     /* VGLU_SIGN_* */
} vglu_float_format;
#endif

/* Colour index, font index and font line-width index of the second font, stored as given
 * until the next call or vglReset (which sets the font to VGL_NO_FONT, the others to 0). */
void vglSetSecondFontAttributes(int32_t colour, int32_t font, int32_t line_width);

/* True when the format is invalid (or null); an invalid record is overwritten with 9 and 9
 * digits, font split 0, always signed, leading zeros (the decimal point is kept). */
vgl_boolean vglu_write_float_detected_errors(vglu_float_format* format);

/* Writes `value` with `format` at (x, y) and the alignment of vglSetTextAlignment; both parts
 * share one baseline. An invalid format records VGL_ERR_WRITE_FLOAT (value 0) and the number
 * is written with the corrected record; a null format records the same error and writes
 * nothing. A value outside -2147483647..2147483647, or NaN, is written as 0 in the default
 * font (boxes). Digits are the value rounded half away from zero. */
void vgluWriteFloat(float x, float y, float value, vglu_float_format* format);

#ifdef __cplusplus
}

static_assert(sizeof(vglu_float_format) == 20, "five 32-bit fields' worth: four int32 and two bytes");
#if HARROW_PLUGIN_BUILD
static_assert(offsetof(vglu_float_format, sign_mode) == 12 &&
              offsetof(vglu_float_format, decimal_point) == 16 &&
              offsetof(vglu_float_format, leading_zeros) == 17);
#else
static_assert(offsetof(vglu_float_format, decimal_point) == 12 &&
              offsetof(vglu_float_format, leading_zeros) == 13 &&
              offsetof(vglu_float_format, sign_mode) == 16);
#endif
#endif

// NOLINTEND(readability-identifier-naming)
#endif
