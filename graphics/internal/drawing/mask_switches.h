#ifndef VGL_INTERNAL_DRAWING_MASK_SWITCHES_H
#define VGL_INTERNAL_DRAWING_MASK_SWITCHES_H

// Two cheaper ways of drawing with masks, each with the switch that turns it off: the drawing
// the cheaper one is checked against. Both are off unless a test or benchmark sets them; like
// the context pointer, one setting for the process.

// A mask, clip box or box union whose stencil bit is known to be clear (cleared by
// vglClearFrame and not written since) is written without clearing its bit first: a masked
// stencil clear costs the rasteriser a pass over the whole window. When this is set, every
// one clears its bit.
extern bool vgl_masks_always_clear_stencil;

// While only mask shapes limit the drawing, the scissor test is limited to the pixels their
// outlines cover (with a margin), so that GL does not rasterise and shade, only to drop by the
// stencil test, what lies outside them. When this is set, masks leave the scissor test alone.
extern bool vgl_masks_without_scissor;

#endif
