// Placeholder of the arc edge until the curved shapes are built: nothing sets the
// pending-arc flag yet, so this is never reached in use. It ends the edge on its end point
// with a straight line, which is also what the arc edge does for a chord of length 0.

#include "arcs/arc_hand_over.h"
#include "vgl/primitives.h"

void vgl_add_arc_segment(float /*x1*/, float /*y1*/, float x2, float y2) { vexVertex2f(x2, y2); }
