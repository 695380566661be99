#ifndef VGL_ARCS_ARC_HAND_OVER_H
#define VGL_ARCS_ARC_HAND_OVER_H

// Hand-over between primitive assembly and the curved shapes: after vgluArcSegment the
// next edge of the open primitive is a circular arc. Primitive assembly consumes the
// pending-arc flag (sm.arcs.pending_arc) at the next vertex and when a loop or shape is
// closed, and calls this function to emit the arc's vertices from (x1, y1) to (x2, y2),
// ending exactly on (x2, y2).
void vgl_add_arc_segment(float x1, float y1, float x2, float y2);

#endif
