#include "textures/gl_upload.h"

#include "appearance/appearance_internal.h"
#include "state/statemachine.h"

namespace {

constexpr GLint kDefaultUnpackAlignment = 4;

}  // namespace

GLuint vgl_upload_gl_texture(GLuint name, const vgl_gl_image& image, vgl_gl_sampling sampling) {
  if (name == 0) {
    vgl_gl.GenTextures(1, &name);
  }
  vgl_statemachine& sm = vgl_state();
  const bool recording = vgl_recording_static_sequence(sm);
  // A texture uploaded again while drawing (a text run's) may be the one bound.
  if (recording || sm.appearance.bound_gl_texture != name) {
    vgl_gl.BindTexture(GL_TEXTURE_2D, name);
  }
  // A texture uploaded while drawing (a text run) must not set the mode GL already has.
  if (recording || sm.appearance.gl_texture_env != kVglTextureEnvReplace) {
    vgl_apply_texture_env(false);
  }
  vgl_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, sampling.wrap);
  vgl_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, sampling.wrap);
  vgl_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampling.filter);
  vgl_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampling.filter);
  // The images are packed without row padding.
  vgl_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  vgl_gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(image.format), static_cast<GLsizei>(image.width),
                    static_cast<GLsizei>(image.height), 0, image.format, GL_UNSIGNED_BYTE, image.pixels);
  vgl_gl.PixelStorei(GL_UNPACK_ALIGNMENT, kDefaultUnpackAlignment);
  // GL now has this texture bound; a recorded binding does not execute, so then it is unknown.
  sm.appearance.bound_gl_texture = recording ? kVglNoBoundGlTexture : name;
  return name;
}
