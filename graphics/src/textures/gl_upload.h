#ifndef VGL_TEXTURES_GL_UPLOAD_H
#define VGL_TEXTURES_GL_UPLOAD_H

// The one GL sequence that turns a packed image into a texture object, shared by the texture
// table and the font pages.

#include <cstdint>

#include "gl/gl_table.h"

// A packed image (rows without padding) of `width` x `height` pixels in GL `format`
// (GL_ALPHA, GL_RGB or GL_RGBA; the internal format is the same).
struct vgl_gl_image {
  GLenum format;
  std::uint32_t width;
  std::uint32_t height;
  const std::uint8_t* pixels;
};

// How the texture is sampled: one wrap mode for both axes, one filter for both directions.
struct vgl_gl_sampling {
  GLint wrap;
  GLint filter;
};

// Creates a texture object when `name` is 0, binds it, sets the replace environment (unless GL
// has it) and the sampling, and uploads `image`. Returns the texture's name, which the state
// cache then knows as bound.
GLuint vgl_upload_gl_texture(GLuint name, const vgl_gl_image& image, vgl_gl_sampling sampling);

#endif
