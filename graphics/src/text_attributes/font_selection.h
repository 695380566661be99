#ifndef VGL_TEXT_ATTRIBUTES_FONT_SELECTION_H
#define VGL_TEXT_ATTRIBUTES_FONT_SELECTION_H

#include "state/text_state.h"

// Makes the built-in default font the current font, with no font page bound: after a reset,
// when a table is loaded or refused, and when a font index past the table is selected.
void vgl_select_default_font(vgl_text_state& text);

#endif
