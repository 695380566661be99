#ifndef VGL_INTERNAL_DRAWING_LINE_BANDS_H
#define VGL_INTERNAL_DRAWING_LINE_BANDS_H

// Wide smooth bands on long segments are filled: a quad between the outermost sub-lines, and
// of the inner sub-lines only their ends. When this is set, every band is drawn as its whole
// sub-lines instead: the heavier drawing that the fill is checked against. Off unless a test
// sets it; like the context pointer, one setting for the process.
extern bool vgl_bands_without_fill;

#endif
