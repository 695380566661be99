#ifndef VGL_APPEARANCE_APPEARANCE_INTERNAL_H
#define VGL_APPEARANCE_APPEARANCE_INTERNAL_H

// Appearance helpers shared with the primitive, line and texture code.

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

// GL state for the primitive being opened by vglBegin.
void vgl_set_line_mode(vgl_statemachine& sm);
void vgl_set_fill_mode(vgl_statemachine& sm);

inline bool vgl_recording_static_sequence(const vgl_statemachine& sm) {
  return sm.vertices.static_sequence_recording != 0;
}

// Sets GL's texture environment mode to GL_MODULATE (true) or GL_REPLACE unless GL has it
// already; while a static sequence is recorded the call always reaches GL.
void vgl_set_texture_env(vgl_statemachine& sm, bool modulate);

// Records a texture environment mode given to GL directly (nothing while recording, when the
// call does not execute).
inline void vgl_note_texture_env(vgl_statemachine& sm, bool modulate) {
  if (!vgl_recording_static_sequence(sm)) {
    sm.appearance.gl_texture_env = modulate ? kVglTextureEnvModulate : kVglTextureEnvReplace;
  }
}

#endif
