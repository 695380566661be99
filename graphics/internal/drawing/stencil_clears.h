#ifndef VGL_INTERNAL_DRAWING_STENCIL_CLEARS_H
#define VGL_INTERNAL_DRAWING_STENCIL_CLEARS_H

// A mask, clip box or box union whose stencil bit is known to be clear (cleared by
// vglClearFrame and not written since) is written without clearing its bit first: a masked
// stencil clear costs the rasteriser a pass over the whole window. When this is set, every
// one clears its bit as before: the drawing that the skipped clears are checked against. Off
// unless a test or benchmark sets it; like the context pointer, one setting for the process.
extern bool vgl_masks_always_clear_stencil;

#endif
