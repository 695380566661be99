// Viewport, orthographic projection, model transform and matrix stack: the library's copy of
// the matrix follows GL's modelview matrix, and refused calls change nothing.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "gl/gl_table.h"
#include "harrow/testing/gl_fixture.h"
#include "harrow/testing/gl_recorder.h"
#include "vgl/vgl.h"

namespace harrow::testing {
namespace {

vgl_matrix gl_matrix(GLenum which) {
  vgl_matrix m{};
  vgl_gl_system.GetFloatv(which, m.data());
  return m;
}

constexpr vgl_matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class TransformTest : public VglTest {
 protected:
  void SetUp() override {
    VglTest::SetUp();
    vglViewport(0, 0, 768, 400);
    vglOrtho(0.0f, 768.0f, 0.0f, 400.0f);
  }
  vgl_transform_state& transform() { return state().transform; }

  // The library's matrix against GL's modelview, relative to the size of the entries: the
  // library uses its own sine and cosine and rounds every step to float, so a long sequence
  // drifts by a few units in the last place.
  ::testing::AssertionResult matrix_matches_gl() {
    const vgl_matrix gl = gl_matrix(GL_MODELVIEW_MATRIX);
    const vgl_matrix& lib = transform().matrix;
    float magnitude = 0.0f;
    for (float v : gl) {
      magnitude = std::max(magnitude, std::fabs(v));
    }
    for (std::size_t i = 0; i < 16; ++i) {
      // If GL's largest entry is 2000, each entry may differ by 1e-5 * 2000 + 1e-7, about 0.02;
      // the 1e-7 floor covers an all-zero matrix. Written as a negated comparison so a NaN in
      // either matrix fails.
      if (!(std::fabs(lib[i] - gl[i]) <= 1e-5f * magnitude + 1e-7f)) {
        return ::testing::AssertionFailure() << "m" << i << ": library " << lib[i] << ", GL " << gl[i];
      }
    }
    return ::testing::AssertionSuccess();
  }
};

// A random walk over the transformation operations. A cheap push is followed at its level
// only by translations (and nested pushes), the one use it is made for: it saves only the
// translation, and its pop restores only that.
class TransformWalk {
 public:
  // A fixed seed makes each walk repeat exactly on the same standard library, so a failing seed
  // can be rerun.
  explicit TransformWalk(unsigned seed) : random_(seed) {}

  // Applies one operation; returns its name.
  const char* step() {
    // A level opened by vglPushMatrixAndTranslate allows only picks 0 to 3: translate, cheap push,
    // pop or full push.
    const bool cheap_level = !kinds_.empty() && kinds_.back() == Push::kTranslate;
    // At a full level picks 4, 5 and 6 add rotate, scale and a second route to a full push, so
    // full pushes come up twice as often there.
    switch (pick(cheap_level ? 4 : 7)) {
      case 0:
        vglTranslatef(uniform(-300.0f, 300.0f), uniform(-300.0f, 300.0f));
        return "translate";
      case 1:
        return push_cheap();
      case 2:
        return pop();
      case 3:
        return push_full();
      case 4:
        vglRotatef(uniform(-720.0f, 720.0f));
        return "rotate";
      case 5:
        vglScalef(scale_factor(), scale_factor());
        return "scale";
      default:
        return push_full();
    }
  }

 private:
  enum class Push { kFull, kTranslate };

  const char* push_full() {
    // At full depth it pops instead, and pop pushes when the stack is empty, so the walk never
    // asks for an overflow or underflow and the test can expect no errors.
    if (kinds_.size() == VGL_MATRIX_STACK_DEPTH) {
      return pop();
    }
    kinds_.push_back(Push::kFull);
    vglPushMatrix();
    return "push";
  }
  const char* push_cheap() {
    if (kinds_.size() == VGL_MATRIX_STACK_DEPTH) {
      return pop();
    }
    kinds_.push_back(Push::kTranslate);
    vglPushMatrixAndTranslate(uniform(-100.0f, 100.0f), uniform(-100.0f, 100.0f));
    return "push and translate";
  }
  const char* pop() {
    if (kinds_.empty()) {
      return push_full();
    }
    // The recorded kind pairs a cheap push with vglPopMatrixAndTranslate and a full one with
    // vglPopMatrix.
    const Push kind = kinds_.back();
    kinds_.pop_back();
    if (kind == Push::kFull) {
      vglPopMatrix();
      return "pop";
    }
    vglPopMatrixAndTranslate();
    return "pop and translate";
  }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random_); }
  // Magnitude between 0.5 and 2, negative one time in four on average, never zero.
  float scale_factor() {
    const float magnitude = uniform(0.5f, 2.0f);
    return pick(4) == 0 ? -magnitude : magnitude;
  }

  std::mt19937 random_;
  std::vector<Push> kinds_;
};

TEST_F(TransformTest, LibraryMatrixFollowsGlModelviewThroughRandomSequences) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    // Each seed starts from vglReset, which must leave the library and GL in agreement before any
    // step.
    vglReset();
    ASSERT_TRUE(matrix_matches_gl());
    TransformWalk walk(seed);
    for (int i = 0; i < 150; ++i) {
      const char* operation = walk.step();
      ASSERT_TRUE(matrix_matches_gl()) << "after operation " << i << " (" << operation << ")";
    }
    // GL's projection is expected to stay identity; the tracked transform lives in the modelview.
    EXPECT_EQ(gl_matrix(GL_PROJECTION_MATRIX), kIdentity);
  }
  EXPECT_EQ(errors().count, 0u);
  EXPECT_EQ(vgl_gl_system.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TransformTest, PopRestoresMatrixPixelSizesScalesAndRotation) {
  vglTranslatef(10.0f, 20.0f);
  vglRotatef(30.0f);
  vglScalef(2.0f, -4.0f);
  // Captured after a translate, a rotation of 30 and a scale of 2, -4, so the pop must bring back
  // all of that; the scale factors are kept as magnitudes, hence 4 below.
  const vgl_transform_state before = transform();
  vglPushMatrix();
  vglRotatef(45.0f);
  vglScalef(0.5f, 3.0f);
  vglTranslatef(7.0f, 7.0f);
  vglPopMatrix();
  EXPECT_EQ(transform().matrix, before.matrix);
  EXPECT_EQ(transform().pixel_size_x, before.pixel_size_x);
  EXPECT_EQ(transform().pixel_size_y, before.pixel_size_y);
  EXPECT_EQ(transform().scale_x, 2.0f);
  EXPECT_EQ(transform().scale_y, 4.0f);
  EXPECT_EQ(transform().rotation, 30.0f);
  EXPECT_TRUE(matrix_matches_gl());
}

TEST_F(TransformTest, RotationIsTakenModuloOneTurnAndNinetyIsExact) {
  const vgl_matrix ortho = transform().matrix;
  vglRotatef(450.0f);
  EXPECT_EQ(transform().rotation, 90.0f);
  // cos 0 and sin 1 exactly: the columns swap without rounding.
  EXPECT_EQ(transform().matrix[0], 0.0f);
  EXPECT_EQ(transform().matrix[4], -ortho[0]);
  EXPECT_EQ(transform().matrix[1], ortho[5]);
  EXPECT_EQ(transform().matrix[5], 0.0f);
  vglRotatef(-30.0f);
  EXPECT_EQ(transform().rotation, 420.0f);  // 90 + 330
  EXPECT_TRUE(matrix_matches_gl());
}

TEST_F(TransformTest, ScalingTracksPixelSizes) {
  const float pixel_x = transform().pixel_size_x;
  const float pixel_y = transform().pixel_size_y;
  // Pixel sizes shrink by each factor's magnitude: -4 divides the x size by 4, 2 the y size by 2.
  vglScalef(-4.0f, 2.0f);
  EXPECT_FLOAT_EQ(transform().pixel_size_x, pixel_x / 4.0f);
  EXPECT_FLOAT_EQ(transform().pixel_size_y, pixel_y / 2.0f);
  EXPECT_EQ(transform().scale_x, 4.0f);
  EXPECT_EQ(transform().scale_y, 2.0f);
  // A zero x factor sets the x pixel size to 1, keeps scale_x and zeroes matrix entries 0 to 3; y
  // still scales, so its pixel size is now a quarter of the start.
  vglScalef(0.0f, 2.0f);
  EXPECT_EQ(transform().pixel_size_x, 1.0f);
  EXPECT_EQ(transform().scale_x, 4.0f) << "a zero scaling leaves the scale factor";
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(transform().matrix[i], 0.0f) << "m" << i;
  }
  EXPECT_FLOAT_EQ(transform().pixel_size_y, pixel_y / 4.0f);
  EXPECT_TRUE(matrix_matches_gl());
  vglLoadIdentity();
  EXPECT_EQ(transform().scale_x, 1.0f);
  EXPECT_EQ(transform().pixel_size_x, pixel_x);
}

TEST_F(TransformTest, StackHolds32LevelsShared) {
  // Sixteen rounds of one full and one cheap push fill the 32 shared levels without error.
  for (int i = 0; i < 16; ++i) {
    vglPushMatrix();
    vglPushMatrixAndTranslate(1.0f, 1.0f);
  }
  EXPECT_EQ(errors().count, 0u);
  const vgl_matrix full = transform().matrix;
  // The 33rd push of either kind is refused and leaves the matrix as it was, so the translate by 5
  // never reaches it.
  vglPushMatrix();
  vglPushMatrixAndTranslate(5.0f, 5.0f);
  EXPECT_EQ(transform().stack_depth, 32u);
  EXPECT_EQ(transform().matrix, full);
  for (int i = 0; i < 16; ++i) {
    vglPopMatrixAndTranslate();
    vglPopMatrix();
  }
  // The 32 pops empty the stack; one more pop of each kind is refused, and each of the four
  // refusals carries 0.
  vglPopMatrix();
  vglPopMatrixAndTranslate();
  EXPECT_EQ(transform().stack_depth, 0u);
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_PUSH_MATRIX, 0},
                                                        {VGL_ERR_PUSH_MATRIX_AND_TRANSLATE, 0},
                                                        {VGL_ERR_POP_MATRIX, 0},
                                                        {VGL_ERR_POP_MATRIX_AND_TRANSLATE, 0}}));
  EXPECT_TRUE(matrix_matches_gl());
}

struct RefusedCall {
  const char* name;
  std::function<void()> call;
  std::int32_t code;
};

TEST_F(TransformTest, EveryOperationIsRefusedInsideAPrimitive) {
  // Gives the pop in the list a level to pop, so the primitive is its only reason for refusal.
  vglPushMatrix();  // something to pop
  vglTranslatef(3.0f, 4.0f);
  const std::vector<RefusedCall> calls = {
      {"viewport", [] { vglViewport(0, 0, 10, 10); }, VGL_ERR_VIEWPORT},
      {"ortho", [] { vglOrtho(0, 10, 0, 10); }, VGL_ERR_ORTHO},
      {"load identity", [] { vglLoadIdentity(); }, VGL_ERR_LOAD_IDENTITY},
      {"push", [] { vglPushMatrix(); }, VGL_ERR_PUSH_MATRIX},
      {"pop", [] { vglPopMatrix(); }, VGL_ERR_POP_MATRIX},
      {"translate", [] { vglTranslatef(1, 1); }, VGL_ERR_TRANSLATE},
      {"rotate", [] { vglRotatef(10); }, VGL_ERR_ROTATE},
      {"scale", [] { vglScalef(2, 2); }, VGL_ERR_SCALE},
      {"push and translate", [] { vglPushMatrixAndTranslate(1, 1); }, VGL_ERR_PUSH_MATRIX_AND_TRANSLATE},
      {"pop and translate", [] { vglPopMatrixAndTranslate(); }, VGL_ERR_POP_MATRIX_AND_TRANSLATE},
  };
  const vgl_transform_state before = transform();
  for (const RefusedCall& c : calls) {
    SCOPED_TRACE(c.name);
    // Marks a primitive as open by writing current_primitive directly, then clears it so the
    // checks and the next call run outside one.
    state().vertices.current_primitive = 2;
    forget_errors();
    c.call();
    state().vertices.current_primitive = 0;
    EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{c.code, 0}}));
    EXPECT_EQ(transform().matrix, before.matrix);
    EXPECT_EQ(transform().stack_depth, before.stack_depth);
    EXPECT_EQ(transform().half_viewport_width, before.half_viewport_width);
    EXPECT_EQ(transform().ortho_right, before.ortho_right);
    EXPECT_EQ(transform().pixel_size_x, before.pixel_size_x);
    EXPECT_TRUE(matrix_matches_gl());
  }
}

TEST_F(TransformTest, OrthoRefusesDegenerateBoundsAndAnOpenStack) {
  struct Case {
    const char* name;
    std::array<float, 4> bounds;  // left, right, bottom, top
    bool pushed;
  };
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {
      {"left equals right", {5, 5, 0, 100}, false},    {"bottom equals top", {0, 100, 7, 7}, false},
      {"width below 1e-6", {0, 5e-7f, 0, 100}, false}, {"NaN bound", {0, kNaN, 0, 100}, false},
      {"infinite bound", {-kInf, 100, 0, 100}, false}, {"inside a push", {0, 100, 0, 100}, true},
  };
  // A baseline of -10 to 10 differs from SetUp's, so ortho_left still reading -10 shows no refused
  // call got through.
  vglOrtho(-10.0f, 10.0f, -5.0f, 5.0f);
  const vgl_transform_state before = transform();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forget_errors();
    if (c.pushed) {
      vglPushMatrix();
    }
    vglOrtho(c.bounds[0], c.bounds[1], c.bounds[2], c.bounds[3]);
    if (c.pushed) {
      vglPopMatrix();
    }
    EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_ORTHO, 0}}));
    EXPECT_EQ(transform().ortho_matrix, before.ortho_matrix);
    EXPECT_EQ(transform().ortho_left, -10.0f);
    EXPECT_EQ(transform().matrix, before.matrix);
  }
}

TEST_F(TransformTest, OrthoMapsItsBoundsToTheViewportEdges) {
  // These bounds should map to the viewport's corners: (-100, 50) to pixel (0, 0) and (100, 250)
  // to (768, 400).
  vglOrtho(-100.0f, 100.0f, 50.0f, 250.0f);
  float px = 0.0f;
  float py = 0.0f;
  vglConvertPointToPixel(-100.0f, 50.0f, &px, &py);
  EXPECT_NEAR(px, 0.0f, 1e-3f);
  EXPECT_NEAR(py, 0.0f, 1e-3f);
  vglConvertPointToPixel(100.0f, 250.0f, &px, &py);
  EXPECT_NEAR(px, 768.0f, 1e-3f);
  EXPECT_NEAR(py, 400.0f, 1e-3f);
  EXPECT_EQ(transform().ortho_matrix[10], 1.0f);
  EXPECT_TRUE(matrix_matches_gl());
}

TEST_F(TransformTest, ViewportRefusedWhileTheStackIsInUse) {
  // Any open level, even a cheap one, makes vglViewport refuse, and GL keeps the 0, 0, 768, 400
  // viewport.
  vglPushMatrixAndTranslate(1.0f, 1.0f);
  vglViewport(10, 10, 100, 100);
  vglPopMatrixAndTranslate();
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_VIEWPORT, 0}}));
  EXPECT_EQ(transform().half_viewport_width, 384.0f);
  std::array<GLint, 4> viewport{};
  vgl_gl_system.GetIntegerv(GL_VIEWPORT, viewport.data());
  EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 768, 400}));
}

TEST_F(TransformTest, PointsAndPixelsConvertBothWays) {
  vglTranslatef(100.0f, 50.0f);
  vglScalef(2.0f, 0.5f);
  float px = 0.0f;
  float py = 0.0f;
  // Translate by (100, 50), then scale by (2, 0.5): point (10, 20) becomes (100 + 10 * 2, 50 + 20
  // * 0.5) = (120, 60) in pixels.
  vglConvertPointToPixel(10.0f, 20.0f, &px, &py);
  EXPECT_NEAR(px, 120.0f, 1e-3f);
  EXPECT_NEAR(py, 60.0f, 1e-3f);
  float x = 0.0f;
  float y = 0.0f;
  for (std::array<float, 2> p : {std::array<float, 2>{10.0f, 20.0f}, {-150.0f, 300.0f}, {0.0f, 0.0f}}) {
    vglConvertPointToPixel(p[0], p[1], &px, &py);
    vglConvertPixelToPoint(px, py, &x, &y);
    // Exact but for the one extra pixel per screen width that vglLoadIdentity's pixel size
    // carries.
    EXPECT_NEAR(x, p[0], std::fabs(p[0]) / 768.0f + 1e-3f);
    EXPECT_NEAR(y, p[1], std::fabs(p[1]) / 400.0f + 1e-3f);
  }
  // The same formula with a matrix given by the caller.
  vgl_convert_point_to_pixel(kIdentity.data(), 0.5f, -0.5f, &px, &py);
  EXPECT_EQ(px, 1.5f * 384.0f);
  EXPECT_EQ(py, 0.5f * 200.0f);
}

// What GL is told: the library's own matrix and GL's are changed in step, call by call.
TEST_F(TransformTest, GlReceivesTheSameOperations) {
  // Records only the GL calls made from here on.
  GlRecorder gl;
  vglRotatef(450.0f);
  vglPushMatrixAndTranslate(3.0f, -4.0f);
  vglPopMatrixAndTranslate();
  vglScalef(2.0f, 0.5f);
  vglLoadIdentity();
  // A cheap push sends glPushMatrix then glTranslatef, its pop sends glPopMatrix alone, and
  // vglLoadIdentity sends glLoadMatrixf rather than glLoadIdentity.
  ASSERT_EQ(gl.names(), (std::vector<std::string>{"glRotatef", "glPushMatrix", "glTranslatef", "glPopMatrix",
                                                  "glScalef", "glLoadMatrixf"}));
  const std::vector<GlCall>& calls = gl.calls();
  EXPECT_EQ(calls[0].number(0), 90.0);  // the angle brought into one turn
  EXPECT_EQ(calls[0].number(3), 1.0);   // about the z axis
  EXPECT_EQ(calls[2].number(0), 3.0);
  EXPECT_EQ(calls[2].number(1), -4.0);
  EXPECT_EQ(calls[4].number(2), 1.0);
  // GL is handed the library's own matrix array by pointer.
  EXPECT_EQ(std::get<const void*>(calls[5].args[0]), transform().matrix.data());
}

class ScreenTransformTest : public VglTest {
 protected:
  platform::GlSurfaceSize surface_size() const override { return {1024, 768}; }
};

TEST_F(ScreenTransformTest, ViewportAndPixelSizesOnA1024x768Screen) {
  const vgl_transform_state& t = state().transform;
  EXPECT_EQ(t.half_viewport_width, 512.0f);
  EXPECT_EQ(t.half_viewport_height, 384.0f);
  // Before any vglViewport call the pixel sizes carry one extra pixel per screen width, 1025 /
  // 1024 and 769 / 768, and the top stack slot, 31, holds the current matrix.
  EXPECT_EQ(t.pixel_size_x, 1025.0f / 1024.0f);
  EXPECT_EQ(t.pixel_size_y, 769.0f / 768.0f);
  EXPECT_EQ(t.stack[31].matrix, t.matrix);
  vglViewport(0, 0, 1024, 768);
  EXPECT_EQ(t.pixel_size_x, 1.0f);
  EXPECT_EQ(t.pixel_size_y, 1.0f);
  EXPECT_EQ(t.viewport_ratio_x, 1.0f);
  EXPECT_EQ(errors().count, 0u);
}

TEST_F(ScreenTransformTest, DegenerateViewportFallsBackToTheCentredHalf) {
  for (std::array<std::int32_t, 2> size : {std::array<std::int32_t, 2>{0, 100}, {100, -5}}) {
    forget_errors();
    // A zero width or a negative height is refused, yet GL still gets the centred half of the 1024
    // x 768 screen: origin (256, 192), size 512 x 384, giving a viewport ratio of 0.5 and an x
    // pixel size of 2.
    vglViewport(0, 0, size[0], size[1]);
    EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_VIEWPORT, 0}}));
    std::array<GLint, 4> viewport{};
    vgl_gl_system.GetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{256, 192, 512, 384}));
    const vgl_transform_state& t = state().transform;
    EXPECT_EQ(t.viewport_origin_x, 256.0f);
    EXPECT_EQ(t.half_viewport_height, 192.0f);
    EXPECT_EQ(t.viewport_ratio_x, 0.5f);
    EXPECT_EQ(t.pixel_size_x, 2.0f);
  }
}

}  // namespace
}  // namespace harrow::testing
