#ifndef VGL_INTERNAL_DRAWING_REFERENCE_DRAWING_H
#define VGL_INTERNAL_DRAWING_REFERENCE_DRAWING_H

// The switches that turn the cheaper ways of drawing a frame off, each on its own (see its
// header), and all together: the reference drawing that the frame tests compare the cheaper
// one with, and that the benchmarks measure it against.

#include "drawing/fill_switches.h"
#include "drawing/mask_switches.h"

inline void vgl_set_reference_drawing(bool on) {
  vgl_masks_always_clear_stencil = on;
  vgl_masks_without_scissor = on;
  vgl_fans_as_drawn = on;
  vgl_opaque_fills_blended = on;
}

#endif
