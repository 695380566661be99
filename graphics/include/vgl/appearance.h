#ifndef VGL_APPEARANCE_H
#define VGL_APPEARANCE_H

/* Colour, line width, line stipple, transparency and capability selection, and the
 * state-caching OpenGL binding layer (vex) through which the library sets colour,
 * capabilities and the bound texture. */

#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the graphics library's interface

#ifdef __cplusplus
extern "C" {
#endif

/* Capabilities of vglEnable / vglDisable. */
#define VGL_POLYGON_SMOOTH 33   /* filled polygons get an antialiased outline */
#define VGL_LINE_HALO 35        /* lines are drawn over a black halo */
#define VGL_TEXTURE 56          /* filled primitives use the bound texture */
#define VGL_TEXTURE_MODULATE 57 /* the texture is modulated by the current colour */

/* Halo modes held in the context (VGL_LINE_HALO switches between 0 and 1; the text layer
 * uses 2 and 3 for its two passes). */
#define VGL_HALO_OFF 0
#define VGL_HALO_AND_LINE 1
#define VGL_HALO_ONLY 2
#define VGL_LINE_AT_HALO_WIDTH 3

/* Table selections. A bad index is recorded and falls back to the table's last entry
 * (colours always; widths and stipples only when too large). */
void vglIndexColori(int32_t index);
void vglIndexLineWidthi(int32_t index);
void vglIndexLineStipplei(int32_t index);

/* Global opacity 0 (invisible) .. 255 (opaque); other values are refused. */
void vglTransparency8(int32_t value);

void vglEnable(int32_t capability);
void vglDisable(int32_t capability);

/* Non-zero: round line ends; zero: square ends at the free ends of open lines. */
void vglSetLineCaps(int32_t caps);

/* Selects texture `index` of the texture table for filled primitives; target must be
 * VGL_TEXTURE and the entry loaded. */
void vglBindTexture(int32_t target, int32_t index);

/* Binding layer: GL calls are made only when the value differs from what was last sent,
 * except while a static sequence is recorded, when every call reaches GL. */
void vexColor4f(float r, float g, float b, float a);
void vexColor4fv(const float* rgba);
/* Sends colour-table entry `index` (last entry when out of range) with the transparency and
 * inverse video applied. */
void vexUpdateColor(int32_t index);
/* gl_cap: GL_TEXTURE_2D, GL_BLEND, GL_STENCIL_TEST or GL_SCISSOR_TEST (cached); any other
 * capability is passed to GL without caching. */
void vexEnable(uint32_t gl_cap);
void vexDisable(uint32_t gl_cap);
void vexBindTexture(uint32_t gl_name);

#ifdef __cplusplus
}
#endif

// NOLINTEND(readability-identifier-naming)
#endif
