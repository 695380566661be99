#ifndef VGL_ARCS_H
#define VGL_ARCS_H

/* Curved shapes: circular sectors and crowns, elliptic sectors and arcs, circular arc edges
 * inside a primitive, and the bounds of such an edge. Angles are in degrees,
 * counter-clockwise from +x; direction 0 sweeps counter-clockwise, 1 clockwise. Points are
 * spaced by the radius in pixels, and dashed lines keep their dash lengths in pixels along
 * the curve. */

#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the graphics library's interface

#ifdef __cplusplus
extern "C" {
#endif

/* Types of vgluArcSector2f. */
#define VGLU_SECTOR_FILLED 1
#define VGLU_SECTOR_OUTLINE 2  /* the arc and both radii */
#define VGLU_SECTOR_ARC_LINE 3 /* the arc only */

/* Types of vgluCrown2f. */
#define VGLU_CROWN_FILLED 0
#define VGLU_CROWN_OUTLINE 1

/* Types of vgluArcEllipse2f: 0 filled sector, anything else the arc line only. */
#define VGLU_ELLIPSE_FILLED 0

void vgluArcSector2f(float x, float y, float radius, float start_angle, float end_angle, uint8_t direction,
                     uint8_t type);

/* The part of a ring between `radius` and `radius` - `width`, from start to end angle. */
void vgluCrown2f(float x, float y, float radius, float width, float start_angle, float end_angle,
                 uint8_t direction, uint8_t type);

/* Emits the arc of the ellipse (half-axes rx, ry) about (cx, cy) from its point (sx, sy)
 * over `sweep` degrees into the open primitive. */
void vgluArcCircleLinePointsList2f(float cx, float cy, float sx, float sy, float rx, float ry,
                                   uint8_t direction, float sweep);

/* An elliptic sector (type 0) or elliptic arc line; a zero half-axis or an angle beyond
 * +-99999 draws a line through the centre instead. */
void vgluArcEllipse2f(float x, float y, float rx, float ry, float start_angle, float end_angle,
                      uint8_t direction, uint8_t type);

/* Makes the next edge of the open primitive a circular arc subtending `angle` degrees.
 * Angles of at most 2 degrees in magnitude leave the edge straight; angles of 360 or more,
 * or below -2, are refused (VGL_ERR_ARC_SEGMENT) and the edge stays straight. */
void vgluArcSegment(uint8_t direction, float angle);

/* Axis-aligned bounds of the arc edge from (x1, y1) to (x2, y2). Angles outside (0, 360)
 * are refused (VGL_ERR_ARC_SEGMENT_BOUNDS, results 0). */
void vglGetArcSegmentBounds(uint8_t direction, float angle, float x1, float y1, float x2, float y2,
                            float* xmin, float* ymin, float* xmax, float* ymax);

#ifdef __cplusplus
}
#endif

// NOLINTEND(readability-identifier-naming)
#endif
