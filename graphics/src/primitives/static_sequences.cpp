// Static sequences: drawing recorded once into a GL display list and replayed later. While
// recording, the binding layer sends every state call to GL so that the list is complete;
// after a replay vglRestoreStates brings GL back to what the context's caches say.

#include "appearance/appearance_internal.h"
#include "clipping/clipping_internal.h"
#include "gl/gl_table.h"
#include "vgl/appearance.h"
#include "vgl/primitives.h"

namespace {

void apply_enable(GLenum capability, std::uint8_t enabled) {
  if (enabled != 0) {
    vgl_gl.Enable(capability);
  } else {
    vgl_gl.Disable(capability);
  }
}

}  // namespace

extern "C" std::uint32_t vglBeginStaticSequence(float /*x*/, float /*y*/, float xmin, float ymin, float xmax,
                                                float ymax) {
  if (!vgl_has_context()) {
    return 0;
  }
  vgl_statemachine& sm = vgl_state();
  // GL lists do not nest; a NaN bound counts as an empty box.
  if (vgl_recording_static_sequence(sm) || !(xmax >= xmin) || !(ymax >= ymin)) {
    return 0;
  }
  const GLuint list = vgl_gl.GenLists(1);
  if (list == 0) {
    return 0;
  }
  vgl_gl.NewList(list, GL_COMPILE);
  sm.vertices.static_sequence_recording = 1;
  return list;
}

extern "C" void vglEndStaticSequence(void) {
  if (!vgl_has_context() || !vgl_recording_static_sequence(vgl_state())) {
    return;
  }
  vgl_gl.EndList();
  vgl_state().vertices.static_sequence_recording = 0;
  vglDisable(VGL_TEXTURE_MODULATE);
}

extern "C" void vglCallStaticSequence(std::uint32_t list) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_drop_mask_scissor(vgl_state());  // the list was recorded without the masks' bounds
  vgl_gl.CallList(list);
  vglRestoreStates();
}

extern "C" void vglRestoreStates(void) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  const vgl_appearance_state& a = sm.appearance;
  vgl_gl.MatrixMode(GL_MODELVIEW);
  apply_enable(GL_TEXTURE_2D, a.gl_texture_2d_enabled);
  apply_enable(GL_BLEND, a.gl_blend_enabled);
  apply_enable(GL_STENCIL_TEST, a.gl_stencil_test_enabled);
  apply_enable(GL_SCISSOR_TEST, a.gl_scissor_test_enabled);
  if (a.bound_gl_texture != kVglNoBoundGlTexture) {
    vgl_gl.BindTexture(GL_TEXTURE_2D, a.bound_gl_texture);
  }
  vgl_apply_texture_env(a.texture_modulate != 0);
  if (sm.vertices.texcoord_array_enabled != 0) {
    vgl_gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
  } else {
    vgl_gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  vgl_gl.Color4f(a.gl_color[0], a.gl_color[1], a.gl_color[2], a.gl_color[3]);
  // A list may also have set its own line width, which the library does not track.
  sm.appearance.last_gl_line_width = 0.0f;
}
