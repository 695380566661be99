#ifndef VGL_INTERNAL_DRAWING_FILL_SWITCHES_H
#define VGL_INTERNAL_DRAWING_FILL_SWITCHES_H

// Two cheaper ways of sending a recorded frame's fills to GL, each with the switch that turns
// it off: the drawing it is checked against. Both are off unless a test or benchmark sets
// them; one setting for the process.

// A recorded frame's triangle fan of one colour over a convex polygon is sent as triangles
// that halve the polygon's outline instead of meeting at one vertex (gl/convex_fans.h): the
// same pixels, shaded in fewer passes. When this is set, fans are sent as they were drawn.
extern bool vgl_fans_as_drawn;

// A recorded frame's untextured fill of an opaque colour, blended with (source alpha, one minus
// source alpha) and added, is sent with blending off: the blend would write the source colour
// and alpha themselves, after reading the frame only to multiply it by zero. When this is set,
// such fills are blended as drawn.
extern bool vgl_opaque_fills_blended;

#endif
