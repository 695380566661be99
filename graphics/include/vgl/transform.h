#ifndef VGL_TRANSFORM_H
#define VGL_TRANSFORM_H

/* Viewport, orthographic projection, model transform, matrix stack and coordinate
 * conversions. Every operation is refused (error recorded, nothing changed) inside
 * vglBegin/vglEnd. */

#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the graphics library's interface

#ifdef __cplusplus
extern "C" {
#endif

/* Depth of the matrix stack. */
#define VGL_MATRIX_STACK_DEPTH 32

void vglViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void vglOrtho(float left, float right, float bottom, float top);
void vglLoadIdentity(void);
void vglPushMatrix(void);
void vglPopMatrix(void);
void vglTranslatef(float x, float y);
void vglRotatef(float angle_degrees);
void vglScalef(float sx, float sy);

/* A cheap push and pop for pure translations: they save and restore only the translation,
 * so each must be paired with the other, not with vglPushMatrix / vglPopMatrix. */
void vglPushMatrixAndTranslate(float x, float y);
void vglPopMatrixAndTranslate(void);

void vglConvertPointToPixel(float x, float y, float* out_px, float* out_py);
void vglConvertPixelToPoint(float px, float py, float* out_x, float* out_y);
void vgl_convert_point_to_pixel(const float* matrix, float x, float y, float* out_px, float* out_py);

#if HARROW_PLUGIN_BUILD
/* Conversions between screen coordinates (the screen size given to vglInit) and points. */
void vglConvertScreenToPoint(float sx, float sy, float* out_x, float* out_y);
void vglConvertPointToScreen(float x, float y, float* out_sx, float* out_sy);
#endif

#ifdef __cplusplus
}
#endif

// NOLINTEND(readability-identifier-naming)
#endif
