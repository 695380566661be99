#ifndef VGL_CONTEXT_AREA_LIFECYCLE_H
#define VGL_CONTEXT_AREA_LIFECYCLE_H

// The steps of vglInit and vglReset whose subject belongs to one area of the library. Each is
// defined in that area's folder; the context code calls them one after the other, in the
// order written below, which is the order of the fields they set in the context record.

#include "state/statemachine.h"

// vglInit, resource tables: what each area contributes.
void vgl_init_font_resources(vgl_statemachine& sm);    // text_attributes/
void vgl_clear_texture_entries(vgl_statemachine& sm);  // textures/
void vgl_init_sub_line_tables(vgl_statemachine& sm);   // lines/

// vglInit, in call order (resource tables are the context's own step).
void vgl_init_text_attributes(vgl_statemachine& sm);  // text_attributes/
void vgl_init_texture_data(vgl_statemachine& sm);     // textures/
void vgl_init_vertex_data(vgl_statemachine& sm);      // primitives/
void vgl_init_clipping(vgl_statemachine& sm);         // clipping/
void vgl_init_transformation(vgl_statemachine& sm);   // transform/
void vgl_load_default_font(vgl_statemachine& sm);     // text_attributes/

// vglReset, in call order around the context's own steps.
void vgl_reset_appearance(vgl_statemachine& sm);       // appearance/
void vgl_reset_texture_binding(vgl_statemachine& sm);  // textures/
void vgl_reset_clipping(vgl_statemachine& sm);         // clipping/
void vgl_reset_text_attributes();                      // text_attributes/ (named by the text layer)
void vgl_reset_capabilities(vgl_statemachine& sm);     // appearance/

// vglClearFrame: the whole stencil buffer is clear.
void vgl_note_stencil_cleared(vgl_statemachine& sm);  // clipping/

#endif
