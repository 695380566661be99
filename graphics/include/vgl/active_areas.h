#ifndef VGL_ACTIVE_AREAS_H
#define VGL_ACTIVE_AREAS_H

/* Hit tests of the pointer against areas drawn with the current transformation. The pointer
 * (px, py) is given in screen pixels (the screen size given to vglInit), bottom-up, and is
 * scaled to viewport pixels; the area is transformed to pixels exactly as it would be drawn.
 * The status functions also require the pointer to lie in the current scissor rectangle;
 * the rates and the angle ignore scissors. None of them records errors. */

#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the graphics library's interface

#ifdef __cplusplus
extern "C" {
#endif

/* Crossing-number test against the polygon of `count` (x, y) pairs. */
vgl_boolean vglShapeActiveAreaGetStatus(float px, float py, int32_t count, const float* vertices);

vgl_boolean vglRectangleActiveAreaGetStatus(float px, float py, float x1, float y1, float x2, float y2);
/* Position of the pointer across the rectangle's width (height): 0 at its left (bottom)
 * edge, 1 at its right (top) edge, not clamped; 0 for a degenerate rectangle. */
float vglRectangleActiveAreaGetWidthRate(float px, float py, float x1, float y1, float x2, float y2);
float vglRectangleActiveAreaGetHeightRate(float px, float py, float x1, float y1, float x2, float y2);

vgl_boolean vglCircleActiveAreaGetStatus(float px, float py, float cx, float cy, float radius);
/* Distance of the pointer from the centre as a fraction of the radius. */
float vglCircleActiveAreaGetRate(float px, float py, float cx, float cy, float radius);
/* Angle of the pointer about the centre in degrees, counter-clockwise from +x, in [0, 360). */
float vglCircleActiveAreaGetAngle(float px, float py, float cx, float cy);

float vex_min_value(float a, float b);
float vex_max_value(float a, float b);

#ifdef __cplusplus
}
#endif

// NOLINTEND(readability-identifier-naming)
#endif
