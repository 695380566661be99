#ifndef VGL_STATE_STATEMACHINE_H
#define VGL_STATE_STATEMACHINE_H

// The library's one context record, grouped by area; each area's group is defined in its
// own header. Only the fields and their types matter; no outside code depends on offsets.

#include "state/appearance_state.h"
#include "state/arc_state.h"
#include "state/clipping_state.h"
#include "state/error_state.h"
#include "state/line_state.h"
#include "state/resource_state.h"
#include "state/run_cache_state.h"
#include "state/size_state.h"
#include "state/text_state.h"
#include "state/texture_state.h"
#include "state/transform_state.h"
#include "state/vertex_state.h"
#include "vgl/context.h"

struct vgl_statemachine {
  vgl_error_state errors;
  vgl_resource_state resources;
  vgl_size_state sizes;
  vgl_appearance_state appearance;
  vgl_vertex_state vertices;
  vgl_line_state lines;
  vgl_transform_state transform;
  vgl_texture_state textures;
  vgl_clipping_state clipping;
  vgl_text_state text;
  vgl_arc_state arcs;
  vgl_run_cache_state run_cache;
};

// False before the first successful vglInit; public entry points then do nothing.
inline bool vgl_has_context() { return glob_pr_vglStatemachine != nullptr; }

// The context every library function works on (valid after a successful vglInit).
inline vgl_statemachine& vgl_state() { return *glob_pr_vglStatemachine; }

// True between vglBegin and vglEnd, where most state changes are refused.
inline bool vgl_primitive_open() { return vgl_state().vertices.current_primitive != 0; }

#endif
