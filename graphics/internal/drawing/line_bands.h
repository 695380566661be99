#ifndef VGL_INTERNAL_DRAWING_LINE_BANDS_H
#define VGL_INTERNAL_DRAWING_LINE_BANDS_H

// How smooth bands meet at the joints of a strip or loop. A band that starts where the band
// before it ends leaves the joint's disc to that band's round end and starts on the joint.
// When this is set, every band keeps both round ends, also where the band before it already
// covers the joint: the heavier drawing that the lighter one is checked against. Off unless a
// test sets it; like the context pointer, one setting for the process.
extern bool vgl_full_caps_at_joints;

#endif
