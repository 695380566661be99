#ifndef VGL_APPEARANCE_APPEARANCE_INTERNAL_H
#define VGL_APPEARANCE_APPEARANCE_INTERNAL_H

// Appearance helpers shared with the primitive, line and texture code.

#include <array>
#include <cstdint>

#include "state/statemachine.h"

// The texture selected by vglBindTexture, or null when none is (no table, index past it).
const vgl_texture* vgl_bound_texture(const vgl_statemachine& sm);

// An alpha-only texture drawn without modulation has no colour of its own: such primitives
// are dropped silently.
bool vgl_texture_kind_bypass(const vgl_statemachine& sm);

// True when the entry really cuts lines into dashes. Entries marked solid, with no segment
// in use, or whose used segments all have length 0 (a pattern that would never advance)
// draw solid lines.
bool vgl_stipple_draws_dashes(const vgl_line_stipple& entry);

// The colour vexUpdateColor(index) gives GL: the table entry (the last one for an index past
// the table), its alpha scaled by the transparency, inverted in inverse video.
std::array<float, 4> vgl_indexed_color(const vgl_statemachine& sm, std::int32_t index);

// GL state for the primitive being opened by vglBegin.
void vgl_set_line_mode(vgl_statemachine& sm);
void vgl_set_fill_mode(vgl_statemachine& sm);

// The texture environment: GL_MODULATE (the texture tinted by the current colour) or
// GL_REPLACE. vgl_apply_texture_env always issues the GL call (and notes what GL then has);
// vgl_set_texture_modulate records the choice in the appearance, which static sequences and
// vglRestoreStates put back, and calls GL only when GL has another mode (always while a static
// sequence is recorded).
void vgl_apply_texture_env(bool modulate);
void vgl_set_texture_modulate(vgl_statemachine& sm, bool modulate);

inline bool vgl_recording_static_sequence(const vgl_statemachine& sm) {
  return sm.vertices.static_sequence_recording != 0;
}

#endif
