// vglReset: whole-frame defaults. The order matters: later steps use the colour and width
// chosen by earlier ones.

#include <initializer_list>

#include "appearance/appearance_internal.h"
#include "context/area_lifecycle.h"
#include "gl/gl_table.h"
#include "harrow/flavour.h"
#include "state/statemachine.h"
#include "transform/transform_internal.h"
#include "vgl/context.h"
#include "vgl/transform.h"

namespace {

// GL is returned to the modelview matrix, and any open primitive, pending arc, pending loop and
// collected vertex or texture coordinate is dropped. A reset in the middle of a primitive
// therefore starts clean.
void reset_matrix_mode_and_primitive(vgl_statemachine& sm) {
  // The projection reset happens only in the plug-in build, and the choice is made at compile
  // time.
  if constexpr (harrow::kPluginBuild) {
    // The simulator hosting the plug-in may have left a projection behind.
    vgl_gl.MatrixMode(GL_PROJECTION);
    vgl_gl.LoadIdentity();
  }
  vgl_gl.MatrixMode(GL_MODELVIEW);
  sm.vertices.static_sequence_recording = 0;
  vgl_unwind_gl_matrix_stack(sm);
  sm.vertices.current_primitive = 0;
  sm.arcs.pending_arc = 0;
  sm.vertices.loop_pending = 0;
  sm.vertices.line_kind = kVglLineKindStrip;
  sm.vertices.vertex_count = 0;
  sm.lines.segment_count = 0;
  sm.lines.fill_count = 0;
  sm.vertices.texcoord_count = 0;
}

// The shadow flags are cleared together with the glDisable calls so that the flags and GL agree
// afterwards.
void reset_gl_modes(vgl_statemachine& sm) {
  sm.appearance.gl_blend_enabled = 0;
  sm.appearance.gl_texture_2d_enabled = 0;
  sm.appearance.gl_scissor_test_enabled = 0;
  sm.appearance.gl_stencil_test_enabled = 0;
  for (GLenum capability :
       {GL_BLEND, GL_TEXTURE_2D, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_DEPTH_TEST, GL_CULL_FACE}) {
    vgl_gl.Disable(capability);
  }
  // This is ordinary alpha blending, ready for whenever blending is enabled.
  vgl_gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void reset_fixed_gl_state(vgl_statemachine& sm) {
  // Once the alpha test is enabled, fragments with alpha at or below 0.5 are discarded.
  vgl_gl.AlphaFunc(GL_GREATER, 0.5f);
  vgl_gl.Disable(GL_LIGHTING);
  vgl_gl.Enable(GL_LINE_SMOOTH);
  vgl_gl.EnableClientState(GL_VERTEX_ARRAY);
  vgl_gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
  sm.vertices.texcoord_array_enabled = 1;
  vgl_apply_texture_env(false);
}

}  // namespace

extern "C" void vglReset(void) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  reset_matrix_mode_and_primitive(sm);
  vgl_reset_appearance(sm);
  vgl_reset_texture_binding(sm);
  vglLoadIdentity();
  vgl_reset_clipping(sm);
  vgl_reset_text_attributes();
  vgl_reset_capabilities(sm);
  reset_gl_modes(sm);
  reset_fixed_gl_state(sm);
}

extern "C" void vglClearFrame(float red, float green, float blue, float alpha) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_gl.ClearColor(red, green, blue, alpha);
  // vgl_finish_stencil_write leaves the stencil write mask at 0, and glClear clears only the
  // stencil bits the mask allows. Without this line, old mask bits would survive the clear.
  vgl_gl.StencilMask(~0u);
  vgl_gl.ClearStencil(0);
  vgl_gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // This records that every stencil bit is now clear, which vgl_start_stencil_write can rely on to
  // skip its own clear.
  vgl_note_stencil_cleared(vgl_state());
}
