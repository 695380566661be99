#ifndef VGL_CLIPPING_H
#define VGL_CLIPPING_H

/* Restricting drawing: masks in the stencil buffer (two clip boxes, two mask shapes), six
 * clip planes, and a stack of nested scissor rectangles.
 *
 * Masks are named by one-bit identifiers, allocated, defined, switched on together with
 * vglSetActiveMasks and freed. Mask shapes are defined with vglBegin(VGL_MASK_SHAPE_1 or
 * VGL_MASK_SHAPE_2) ... vglEnd; the identifier of a mask shape equals that mode. */

#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the graphics library's interface

#ifdef __cplusplus
extern "C" {
#endif

/* Mask identifiers. */
#define VGL_CLIP_BOX_1 1u
#define VGL_CLIP_BOX_2 2u
#define VGL_MASK_SHAPE_1_ID 4u
#define VGL_MASK_SHAPE_2_ID 8u
#define VGL_CLIP_PLANE_ID_FIRST 16u /* planes 0..5 are 16, 32, ..., 512 */
#define VGL_CLIP_PLANE_ID_LAST 512u
#define VGL_MASK_ID_LIMIT 1024u /* identifier words at or above this are invalid */

/* Kinds of vglAllocateMaskID. */
#define VGL_MASK_KIND_CLIP_PLANE 0
#define VGL_MASK_KIND_CLIP_BOX 1
#define VGL_MASK_KIND_SHAPE 2

/* Depth of the scissor stack. */
#define VGL_SCISSOR_STACK_DEPTH 16

/* A free identifier of the kind, marked allocated; 0 when none is free. */
uint32_t vglAllocateMaskID(int32_t kind);
/* Frees the identifiers (freed boxes and shapes must be defined again), then makes every
 * identifier still allocated active. */
void vglFreeMaskID(uint32_t identifiers);
void vglSetActiveMasks(uint32_t identifiers);
uint32_t vglGetActiveMasks(void);

/* Defines clip box 1 or 2 in the current coordinates; `outside` 1 keeps what lies outside
 * it. Refused inside a primitive, for a degenerate box, and (silently) while the box is in
 * effect. */
void vglClipBox(int32_t box, uint8_t outside, float x1, float y1, float x2, float y2);

/* Defines a clip plane (identifier 16..512): the boundary runs through (x, y) in the current
 * coordinates in direction `angle` (degrees); the kept side is to the right of that
 * direction, or the left with `flip` 1. Effective once activated. */
void vglClipPlane(uint32_t identifier, float x, float y, float angle, uint8_t flip);

/* Pushes a scissor of width x height points spanned from the current origin, limited to the
 * enclosing scissor (or the viewport). Rotations other than multiples of 90 degrees are not
 * taken into account. */
void vglBeginScissor(float width, float height);
void vglEndScissor(void);
/* True when the point (current coordinates) lies in the innermost scissor, edges included,
 * or when no scissor is active. */
vgl_boolean vglPointIsInsideScissors(float x, float y);

#ifdef __cplusplus
}
#endif

// NOLINTEND(readability-identifier-naming)
#endif
