/*
 * Declares every GL call the library makes once, in the list VGL_GL_FUNCTIONS, and lets each user
 * of the list turn its entries into code by passing its own macro as X. Here the list becomes
 * vgl_gl_table, one function pointer per call. vgl_gl_system holds the system's entry points, and
 * vgl_gl is the single process-wide table that library calls go through. gl_counting_table builds
 * a table from the same list whose entries only count. Adding or changing an entry in the list
 * changes the struct and every table built from it at once, so the members and their signatures
 * cannot drift apart.
 */
#ifndef VGL_GL_GL_TABLE_H
#define VGL_GL_GL_TABLE_H

// Every OpenGL entry point the library uses, reached through one table of function pointers
// so that tests can wrap it (count calls, check that caches skip redundant calls, record call
// sequences). Library code calls vgl_gl.Name(...) and never a gl function directly.

#include <GL/gl.h>

// X(return type, name without the "gl" prefix, parameter list, argument list)
#define VGL_GL_FUNCTIONS(X)                                                                            \
  /* matrices */                                                                                       \
  X(void, MatrixMode, (GLenum mode), (mode))                                                           \
  X(void, LoadIdentity, (), ())                                                                        \
  X(void, LoadMatrixf, (const GLfloat* m), (m))                                                        \
  X(void, MultMatrixf, (const GLfloat* m), (m))                                                        \
  X(void, PushMatrix, (), ())                                                                          \
  X(void, PopMatrix, (), ())                                                                           \
  X(void, Translatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                    \
  X(void, Rotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))                 \
  X(void, Scalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                        \
  X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))          \
  /* vertex data */                                                                                    \
  X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),               \
    (size, type, stride, pointer))                                                                     \
  X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),             \
    (size, type, stride, pointer))                                                                     \
  X(void, EnableClientState, (GLenum array), (array))                                                  \
  X(void, DisableClientState, (GLenum array), (array))                                                 \
  X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                 \
  X(void, Begin, (GLenum mode), (mode))                                                                \
  X(void, End, (), ())                                                                                 \
  X(void, Vertex2f, (GLfloat x, GLfloat y), (x, y))                                                    \
  X(void, TexCoord2f, (GLfloat s, GLfloat t), (s, t))                                                  \
  /* capabilities and fragment state */                                                                \
  X(void, Enable, (GLenum cap), (cap))                                                                 \
  X(void, Disable, (GLenum cap), (cap))                                                                \
  X(GLboolean, IsEnabled, (GLenum cap), (cap))                                                         \
  X(void, Color4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                         \
  X(void, Color4fv, (const GLfloat* v), (v))                                                           \
  X(void, Color4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))                        \
  X(void, ShadeModel, (GLenum mode), (mode))                                                           \
  X(void, LineWidth, (GLfloat width), (width))                                                         \
  X(void, PointSize, (GLfloat size), (size))                                                           \
  X(void, PolygonMode, (GLenum face, GLenum mode), (face, mode))                                       \
  X(void, BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                             \
  X(void, BlendFuncSeparate, (GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha, GLenum dst_alpha),     \
    (src_rgb, dst_rgb, src_alpha, dst_alpha))                                                          \
  X(void, BlendEquation, (GLenum mode), (mode))                                                        \
  X(void, AlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                         \
  X(void, Hint, (GLenum target, GLenum mode), (target, mode))                                          \
  X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))               \
  X(void, DepthMask, (GLboolean flag), (flag))                                                         \
  /* stencil, clearing, clipping */                                                                    \
  X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                       \
  X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))                  \
  X(void, StencilMask, (GLuint mask), (mask))                                                          \
  X(void, Clear, (GLbitfield mask), (mask))                                                            \
  X(void, ClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))                  \
  X(void, ClearStencil, (GLint s), (s))                                                                \
  X(void, ClipPlane, (GLenum plane, const GLdouble* equation), (plane, equation))                      \
  X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))           \
  /* textures */                                                                                       \
  X(void, GenTextures, (GLsizei n, GLuint * textures), (n, textures))                                  \
  X(void, DeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                          \
  X(void, BindTexture, (GLenum target, GLuint texture), (target, texture))                             \
  X(GLboolean, IsTexture, (GLuint texture), (texture))                                                 \
  X(void, TexImage2D,                                                                                  \
    (GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height, GLint border,   \
     GLenum format, GLenum type, const void* pixels),                                                  \
    (target, level, internal_format, width, height, border, format, type, pixels))                     \
  X(void, TexSubImage2D,                                                                               \
    (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,       \
     GLenum type, const void* pixels),                                                                 \
    (target, level, x, y, width, height, format, type, pixels))                                        \
  X(void, GetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, void* pixels),         \
    (target, level, format, type, pixels))                                                             \
  X(void, GetTexLevelParameteriv, (GLenum target, GLint level, GLenum name, GLint * value),            \
    (target, level, name, value))                                                                      \
  X(void, TexParameteri, (GLenum target, GLenum name, GLint value), (target, name, value))             \
  X(void, TexParameterf, (GLenum target, GLenum name, GLfloat value), (target, name, value))           \
  X(void, TexEnvi, (GLenum target, GLenum name, GLint value), (target, name, value))                   \
  X(void, TexEnvf, (GLenum target, GLenum name, GLfloat value), (target, name, value))                 \
  /* display lists */                                                                                  \
  X(GLuint, GenLists, (GLsizei range), (range))                                                        \
  X(void, NewList, (GLuint list, GLenum mode), (list, mode))                                           \
  X(void, EndList, (), ())                                                                             \
  X(void, CallList, (GLuint list), (list))                                                             \
  X(void, DeleteLists, (GLuint list, GLsizei range), (list, range))                                    \
  X(GLboolean, IsList, (GLuint list), (list))                                                          \
  /* pixels */                                                                                         \
  X(void, PixelStorei, (GLenum name, GLint value), (name, value))                                      \
  X(void, PixelZoom, (GLfloat x, GLfloat y), (x, y))                                                   \
  X(void, RasterPos2f, (GLfloat x, GLfloat y), (x, y))                                                 \
  X(void, RasterPos2i, (GLint x, GLint y), (x, y))                                                     \
  X(void, ReadPixels,                                                                                  \
    (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels),       \
    (x, y, width, height, format, type, pixels))                                                       \
  X(void, DrawPixels, (GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels), \
    (width, height, format, type, pixels))                                                             \
  X(void, ReadBuffer, (GLenum mode), (mode))                                                           \
  X(void, DrawBuffer, (GLenum mode), (mode))                                                           \
  /* synchronisation and queries */                                                                    \
  X(void, Finish, (), ())                                                                              \
  X(void, Flush, (), ())                                                                               \
  X(GLenum, GetError, (), ())                                                                          \
  X(void, GetFloatv, (GLenum name, GLfloat * values), (name, values))                                  \
  X(void, GetIntegerv, (GLenum name, GLint * values), (name, values))                                  \
  X(void, GetBooleanv, (GLenum name, GLboolean * values), (name, values))                              \
  X(void, GetDoublev, (GLenum name, GLdouble * values), (name, values))                                \
  X(void, GetTexEnviv, (GLenum target, GLenum name, GLint * values), (target, name, values))           \
  X(void, GetPointerv, (GLenum name, void** values), (name, values))                                   \
  X(const GLubyte*, GetString, (GLenum name), (name))

// Holds one pointer member per list entry, in the list's order and with the list's signatures, so
// a wrapper can swap single members of vgl_gl and leave the rest pointing at the system's
// functions. A table brace-initialised as `vgl_gl_table table{}` starts with every member null.
// Any member that is not then assigned, as gl_counting_table assigns each one through the list,
// stays null and crashes when it is called. A table written as a positional brace list has to
// follow the list's order exactly.
struct vgl_gl_table {
// Each entry becomes a pointer declaration: X(void, MatrixMode, (GLenum mode), (mode)) expands to
// `void(*MatrixMode)(GLenum mode);`, so callers write vgl_gl.MatrixMode(GL_PROJECTION). The
// parenthesised parameter list is pasted in unchanged as the pointer's parameters, which is why
// every entry's params must keep its own parentheses. The argument list is unused here; it serves
// macros that forward a call. The return type goes in as written, so `const GLubyte*` gives `const
// GLubyte* (*GetString)(GLenum name);`.
#define VGL_GL_TABLE_MEMBER(ret, name, params, args) ret(*name) params;
  // Expands the whole list in one go, so the member count and order always match VGL_GL_FUNCTIONS.
  // An entry removed from the list also disappears from here, and any code that names it, such as
  // vgl_gl.Begin, stops compiling instead of calling through a stale pointer.
  VGL_GL_FUNCTIONS(VGL_GL_TABLE_MEMBER)
#undef VGL_GL_TABLE_MEMBER
};

// The system's OpenGL entry points.
// NOLINTNEXTLINE(readability-identifier-naming): the graphics library's interface
extern const vgl_gl_table vgl_gl_system;

// The table the library calls through; starts as vgl_gl_system and may be replaced
// entry by entry by a test wrapper.
extern vgl_gl_table vgl_gl;

#endif
