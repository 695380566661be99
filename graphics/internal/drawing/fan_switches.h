#ifndef VGL_INTERNAL_DRAWING_FAN_SWITCHES_H
#define VGL_INTERNAL_DRAWING_FAN_SWITCHES_H

// A cheaper way of filling convex shapes, with the switch that turns it off: the drawing it is
// checked against. Off unless a test or benchmark sets it; one setting for the process.

// A recorded frame's triangle fan of one colour over a convex polygon is sent as triangles
// that halve the polygon's outline instead of meeting at one vertex (gl/convex_fans.h): the
// same pixels, shaded in fewer passes. When this is set, fans are sent as they were drawn.
extern bool vgl_fans_as_drawn;

#endif
