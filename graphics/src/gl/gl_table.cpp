// Blending with separate alpha factors and the blend equation come from GL 1.4, declared in
// the extension header.
#define GL_GLEXT_PROTOTYPES 1
#include "gl/gl_table.h"

#define VGL_GL_SYSTEM_ENTRY(ret, name, params, args) &::gl##name,

// Filled when the library is loaded (addresses of the linked GL library), before any call.
const vgl_gl_table vgl_gl_system = {VGL_GL_FUNCTIONS(VGL_GL_SYSTEM_ENTRY)};
vgl_gl_table vgl_gl = {VGL_GL_FUNCTIONS(VGL_GL_SYSTEM_ENTRY)};

#undef VGL_GL_SYSTEM_ENTRY
