#ifndef VGL_PRIMITIVES_H
#define VGL_PRIMITIVES_H

/* Primitive assembly (vglBegin / vglVertex2f / vglEnd), textured vertices, the vertex-array
 * submitters of the binding layer and static sequences (recorded GL display lists). */

#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the graphics library's interface

#ifdef __cplusplus
extern "C" {
#endif

/* Modes of vglBegin. */
#define VGL_LINES 1          /* independent segments, vertices taken in pairs */
#define VGL_LINE_STRIP 2     /* open polyline */
#define VGL_LINE_LOOP 3      /* closed polyline */
#define VGL_MASK_SHAPE_1 4   /* convex shape written into stencil bit 0 */
#define VGL_POLYGON 5        /* filled convex polygon */
#define VGL_TRIANGLE_STRIP 7 /* filled triangle strip */
#define VGL_MASK_SHAPE_2 8   /* convex shape written into stencil bit 1 */

/* Capacity of the vertex, texture-coordinate and line-segment buffers. */
#define VGL_VERTEX_CAPACITY 4096

void vglBegin(int32_t mode);
void vglEnd(void);
void vglVertex2f(float x, float y);
/* A vertex with its texture coordinate, inside VGL_POLYGON or VGL_TRIANGLE_STRIP with
 * VGL_TEXTURE enabled. */
void vglTexVertex4f(float x, float y, float s, float t);
/* Appends a texture coordinate inside VGL_POLYGON or VGL_TRIANGLE_STRIP (ignored elsewhere);
 * the 4097th restarts the buffer. */
void vglTexCoord2f(float s, float t);

/* Library-internal vertex entries used by shape generators: no public checks. */
void vexVertex2f(float x, float y);
void vexTexVertex4f(float x, float y, float s, float t);

/* Submit `count` vertices (two floats each) to GL with gl_mode. Client arrays are used
 * outside recording, immediate-mode calls while a static sequence is recorded. */
void vexDrawVertexArray(uint32_t gl_mode, int32_t count, const float* vertices);
void vexDrawTexVertexArray(uint32_t gl_mode, int32_t count, const float* vertices, const float* texcoords);

/* Records the drawing calls that follow into a GL display list. x and y are not used; a
 * box with xmax < xmin or ymax < ymin is refused. Returns the list, 0 when refused. */
uint32_t vglBeginStaticSequence(float x, float y, float xmin, float ymin, float xmax, float ymax);
void vglEndStaticSequence(void);
/* Replays a list and brings GL back in line with the context (vglRestoreStates). */
void vglCallStaticSequence(uint32_t list);
void vglRestoreStates(void);

#ifdef __cplusplus
}
#endif

// NOLINTEND(readability-identifier-naming)
#endif
