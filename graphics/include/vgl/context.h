#ifndef VGL_CONTEXT_H
#define VGL_CONTEXT_H

/* The context record, initialisation, per-frame reset, render mode and resource tables. */

#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the graphics library's interface

#ifdef __cplusplus
extern "C" {
#endif

/* The seven values given to vglInit, in the exported interface's order. The texture buffer
 * and the texture table are addresses, so they are pointer-sized; the sizes stay 32-bit. */
typedef struct vgl_init_parameters {
  uint32_t screen_width;          /* pixels, non-zero */
  uint32_t screen_height;         /* pixels, non-zero */
  uint8_t* texture_buffer;        /* width x height x 4 bytes, or null */
  uint32_t texture_buffer_width;  /* power of two in 64..1024 with a buffer, else 0 */
  uint32_t texture_buffer_height; /* power of two in 64..1024 with a buffer, else 0 */
  vgl_texture* texture_table;     /* the panel's textures; the library writes into it */
  uint32_t texture_count;
} vgl_init_parameters;

/* The process-wide context, set by a successful vglInit and never changed afterwards. */
extern vgl_statemachine* glob_pr_vglStatemachine;

/* Render modes of vglSetRenderMode. */
#define VGL_RENDER_RAW 0
#define VGL_RENDER_SMOOTH 1

/* First call of the library, with the OpenGL context current. Returns 1 on success, 0 when
 * the parameters are rejected (then nothing is written). */
vgl_boolean vglInit(vgl_statemachine* statemachine, const vgl_init_parameters* parameters);

/* Whole-frame defaults; called at the start of every frame before any drawing. */
void vglReset(void);

/* Clears the colour buffer of the whole window to the colour, and its depth and stencil
 * buffers, after vglReset and before any drawing of the frame. The library then knows the
 * stencil buffer is clear: a mask defined in this frame is written without clearing its bit. */
void vglClearFrame(float red, float green, float blue, float alpha);

void vglSetRenderMode(uint8_t mode);

/* Install caller-owned resource tables (referenced, never copied). */
void vglColorPointerf(const vgl_color* table, uint32_t count);
void vglLineWidthPointerf(const vgl_line_width* table, uint32_t count);
void vglLineStipplePointer(const vgl_line_stipple* table, uint32_t count);

#ifdef __cplusplus
}

static_assert(sizeof(void*) != 8 || sizeof(vgl_init_parameters) == 40,
              "init parameters: 32-bit sizes and counts, pointer-sized addresses");
static_assert(offsetof(vgl_init_parameters, texture_buffer) == sizeof(void*) &&
                  offsetof(vgl_init_parameters, texture_buffer_width) == 2 * sizeof(void*) &&
                  offsetof(vgl_init_parameters, texture_table) == 3 * sizeof(void*) &&
                  offsetof(vgl_init_parameters, texture_count) == 4 * sizeof(void*),
              "init parameters keep the exported field order, addresses naturally aligned");
#endif

// NOLINTEND(readability-identifier-naming)
#endif
