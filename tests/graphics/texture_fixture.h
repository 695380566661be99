#ifndef HARROW_TESTS_GRAPHICS_TEXTURE_FIXTURE_H
#define HARROW_TESTS_GRAPHICS_TEXTURE_FIXTURE_H

// A vgl context with a texture work buffer and a small texture table, drawing one point per
// pixel over the whole surface.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gl/gl_table.h"
#include "harrow/testing/gl_fixture.h"
#include "vgl/vgl.h"

namespace harrow::testing {

class TextureContextTest : public VglTest {
 protected:
  static constexpr std::uint32_t kTextureCount = 8;

  // Sides of the work buffer; a test may shrink them before calling SetUp's reinit.
  virtual std::uint32_t buffer_width() const { return 1024; }
  virtual std::uint32_t buffer_height() const { return 1024; }

  void SetUp() override {
    VglTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    reinit();
  }

  // vglInit again with the buffer and the table; the fixture's own init had neither.
  void reinit() {
    work_buffer_.assign(std::size_t{buffer_width()} * buffer_height() * 4, 0);
    textures_.assign(kTextureCount, vgl_texture{});
    vgl_init_parameters p = default_parameters(surface_size());
    p.texture_buffer = work_buffer_.data();
    p.texture_buffer_width = buffer_width();
    p.texture_buffer_height = buffer_height();
    p.texture_table = textures_.data();
    p.texture_count = kTextureCount;
    ASSERT_EQ(vglInit(statemachine_.get(), &p), 1);
    forget_errors();
  }

  // Start of a frame: one point per pixel, origin at the lower-left corner, black background.
  void begin_frame() {
    vglReset();
    vglViewport(0, 0, static_cast<std::int32_t>(surface_size().width),
                static_cast<std::int32_t>(surface_size().height));
    vglOrtho(0.0f, static_cast<float>(surface_size().width), 0.0f, static_cast<float>(surface_size().height));
    clear_to(0.0f, 0.0f, 0.0f);
  }

  struct TextureImage {
    GLint width = 0;
    GLint height = 0;
    std::vector<std::uint8_t> bytes;  // rows bottom-up, tightly packed
  };

  // What GL holds in texture `name`, read through the system GL (the library's binding
  // cache is told that GL's binding changed).
  TextureImage read_texture(GLuint name, GLenum format, std::uint32_t bytes_per_pixel) {
    TextureImage image;
    vgl_gl_system.BindTexture(GL_TEXTURE_2D, name);
    vgl_gl_system.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
    vgl_gl_system.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
    image.bytes.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                       bytes_per_pixel);
    vgl_gl_system.PixelStorei(GL_PACK_ALIGNMENT, 1);
    vgl_gl_system.GetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, image.bytes.data());
    state().appearance.bound_gl_texture = kVglNoBoundGlTexture;
    return image;
  }

  // A sampling parameter of texture `name`.
  GLint texture_parameter(GLuint name, GLenum parameter) {
    GLint value = 0;
    vgl_gl_system.BindTexture(GL_TEXTURE_2D, name);
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    state().appearance.bound_gl_texture = kVglNoBoundGlTexture;
    return value;
  }

  std::vector<std::uint8_t> work_buffer_;
  std::vector<vgl_texture> textures_;
};

}  // namespace harrow::testing

#endif
