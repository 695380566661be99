#ifndef HARROW_TESTING_GL_FIXTURE_H
#define HARROW_TESTING_GL_FIXTURE_H

// GoogleTest fixtures that draw for real: a headless GL context (EGL, surfaceless Mesa), and
// on top of it an initialised vgl context, with pixel read-back.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "harrow/platform/gl_context.h"
#include "state/statemachine.h"
#include "vgl/context.h"

namespace harrow::testing {

struct Rgba {
  std::uint8_t r;
  std::uint8_t g;
  std::uint8_t b;
  std::uint8_t a;
  bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& c);

// A lit pixel on a black background: some channel brighter than `level`. Each kind of test
// picks its level (0: any ink at all; higher: ignore antialiased fringes).
inline bool lit_above(Rgba c, int level) { return c.r > level || c.g > level || c.b > level; }

// A pixel region read back from the drawable, rows bottom-up as GL returns them.
struct PixelRegion {
  int x;
  int y;
  int width;
  int height;
  std::vector<Rgba> pixels;

  Rgba at(int px, int py) const;  // absolute drawable coordinates
  std::size_t count_if(bool (*predicate)(Rgba)) const;
};

// A current headless GL context of surface_size(), shared by every test of the process that
// asks for that size. Fails the test when no context can be made.
class GlContextTest : public ::testing::Test {
 protected:
  static constexpr platform::GlSurfaceSize kPanelSize{768, 400};

  virtual platform::GlSurfaceSize surface_size() const { return kPanelSize; }
  void SetUp() override;

  // Reads through the system GL, never through the library's table, so that a recorder
  // does not see the read-back.
  Rgba read_pixel(int x, int y) const;
  PixelRegion read_region(int x, int y, int width, int height) const;
  void clear_to(float r, float g, float b) const;
  // What the runtime does at the start of a frame of the panel: vglReset, the whole panel as
  // projection and viewport with panel units of exactly one pixel (vglViewport after
  // vglOrtho), the colour buffer cleared to a grey level and the stencil buffer to 0.
  void start_panel_frame(float grey = 0.0f) const;
  void drop_pushed_matrices() const;
  // A zeroed context record on which vglInit(parameters) succeeded, with the matrix stacks
  // an earlier test may have left dropped first; null (and the test failed) when refused.
  std::unique_ptr<vgl_statemachine> start_vgl(const vgl_init_parameters& parameters) const;

  platform::GlContext* context_ = nullptr;
};

// vglInit has run on a fresh, zeroed context record without a texture buffer or table.
class VglTest : public GlContextTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  vgl_statemachine& state() { return *statemachine_; }
  const vgl_error_state& errors() const { return statemachine_->errors; }
  // The recorded errors, in order.
  std::vector<vgl_error_entry> error_list() const;
  // Drops the recorded errors, so a test sees only those of the calls it makes.
  void forget_errors();

  static vgl_init_parameters default_parameters(platform::GlSurfaceSize size);

  std::unique_ptr<vgl_statemachine> statemachine_;
};

}  // namespace harrow::testing

std::ostream& operator<<(std::ostream& out, const vgl_error_entry& e);

#endif
