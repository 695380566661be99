#ifndef VGL_TEXTURE_H
#define VGL_TEXTURE_H

/* Images of the texture table: upload from raw or run-length coded pixels, automatic texture
 * coordinates for textured fills, and bitmaps drawn at their natural size.
 *
 * OpenGL 1.1 wants power-of-two textures: every image is rebuilt in the caller's texture work
 * buffer at the next power of two (at least 64, at most the buffer size), stretched to fill it
 * or padded with zero texels. */

#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the graphics library's interface

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of texture-table entries (the `kind` byte). */
#define VGL_TEXTURE_RGB 5   /* R, G, B bytes per pixel; drawn without blending */
#define VGL_TEXTURE_RGBA 6  /* R, G, B, A bytes per pixel; blended */
#define VGL_TEXTURE_ALPHA 7 /* one alpha byte per pixel; blended */

/* Anchors of vglFormatTexture, per axis. */
#define VGL_TEXTURE_ANCHOR_MIN 0    /* the image starts at the shape's minimum */
#define VGL_TEXTURE_ANCHOR_CENTER 1 /* the repeats are centred on the shape */
#define VGL_TEXTURE_ANCHOR_MAX 2    /* whole repeats end at the shape's maximum */

/* Uploads `width` x `height` pixels (rows bottom-up, bytes of `kind` per pixel) into entry
 * `index`. stretch 1 scales the image to the power-of-two size, 0 pads it with zeros.
 * Refused with VGL_ERR_TEX_IMAGE (value = index). */
void vglTexImage2Dubv(int32_t index, int32_t kind, int32_t width, int32_t height, const uint8_t* pixels,
                      int32_t stretch);

/* Like vglTexImage2Dubv from `word_count` run-length coded pixel words: a word followed by the
 * same word is followed by a count k, and the pixel stands k + 2 times. The stream must decode
 * to exactly width x height pixels. Refused with VGL_ERR_COMPRESSED_TEX_IMAGE (value = index). */
void vglCompressedTexImage2D(int32_t index, int32_t kind, int32_t width, int32_t height, int32_t word_count,
                             const uint32_t* words, int32_t stretch);

/* Lays the bound texture over the shape spanned by the `count` points (xs[i], ys[i]):
 * repeat_x / repeat_y times across it (one of them <= 0 keeps the image's aspect, both <= 0
 * give its natural size of one texel per pixel), placed by the anchors. Refused with
 * VGL_ERR_FORMAT_TEXTURE (value = count). */
void vglFormatTexture(int32_t count, const float* xs, const float* ys, float repeat_x, float repeat_y,
                      uint8_t anchor_x, uint8_t anchor_y);

/* Draws entry `index` with its lower-left corner at (x, y), one texel per screen pixel.
 * Refused with VGL_ERR_DRAW_BITMAP (value = index). */
void vgluDrawBitmap(int32_t index, float x, float y);

#ifdef __cplusplus
}
#endif

// NOLINTEND(readability-identifier-naming)
#endif
