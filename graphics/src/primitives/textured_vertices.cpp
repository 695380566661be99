// Texture coordinates of filled shapes: automatic ones (one per vertex while VGL_TEXTURE is
// on) and explicit ones given with vglTexVertex4f.

#include "appearance/appearance_internal.h"
#include "vgl/appearance.h"
#include "vgl/errors.h"
#include "vgl/primitives.h"

namespace {

constexpr auto kCapacity = static_cast<std::int32_t>(kVglVertexCapacity);

bool is_fill(std::int32_t primitive) { return primitive == VGL_POLYGON || primitive == VGL_TRIANGLE_STRIP; }

// The buffer restarts when full: the coordinate that does not fit is dropped.
void append_texcoord(vgl_vertex_state& v, float s, float t) {
  if (v.texcoord_count >= kCapacity) {
    v.texcoord_count = 0;
    return;
  }
  v.texcoords[static_cast<std::size_t>(v.texcoord_count)] = {s, t};
  ++v.texcoord_count;
}

}  // namespace

extern "C" void vglTexCoord2f(float s, float t) {
  if (!vgl_has_context() || !is_fill(vgl_state().vertices.current_primitive)) {
    return;
  }
  append_texcoord(vgl_state().vertices, s, t);
}

extern "C" void vglTexVertex4f(float x, float y, float s, float t) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  // The primitive was dropped by vglBegin; its vertices go with it, without errors.
  if (vgl_texture_kind_bypass(sm)) {
    return;
  }
  if (!is_fill(sm.vertices.current_primitive) || sm.appearance.texture_enabled == 0) {
    vexSetError(VGL_ERR_TEX_VERTEX, 0);
    return;
  }
  vexTexVertex4f(x, y, s, t);
  sm.arcs.arc_continuation = 1;
}

extern "C" void vexTexVertex4f(float x, float y, float s, float t) {
  if (!vgl_has_context()) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  vgl_vertex_state& v = sm.vertices;
  if (v.vertex_count >= kCapacity) {
    vexSetError(VGL_ERR_TEX_VERTEX, 0);
    return;
  }
  const vgl_texture_mapping& m = sm.textures.mapping;
  append_texcoord(v, s * (m.repeat_x + m.offset_x), t * (m.repeat_y + m.offset_y));
  v.vertices[static_cast<std::size_t>(v.vertex_count)] = {x, y};
  ++v.vertex_count;
  v.first_vertex = v.vertices[0];
}
