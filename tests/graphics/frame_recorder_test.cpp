// The frame recorder: a frame built between vglBeginFrame and vglEndFrame is sent to GL only when
// it differs from the last frame sent, and a frame sent draws what its calls draw straight.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "drawing/fill_switches.h"
#include "drawing_fixture.h"
#include "gl/frame_recorder.h"
#include "vgl/frame.h"

namespace harrow::testing {
namespace {

class FrameRecorderTest : public DrawingTest {
 protected:
  void TearDown() override {
    vgl_frames_without_skip = false;
    vgl_fans_as_drawn = false;
    vgl_opaque_fills_blended = false;
    DrawingTest::TearDown();
  }

  // The start of every frame as the runtime makes it: recording, whole-frame state, a cleared
  // 768 x 400 drawable.
  static void begin_frame() {
    vglBeginFrame();
    vglReset();
    vglOrtho(0.0f, 768.0f, 0.0f, 400.0f);
    vglViewport(0, 0, 768, 400);
    vglClearFrame(0.0f, 0.0f, 0.0f, 1.0f);
  }

  // One frame as the runtime builds it: a square, a turned strip moved by `shift`, and, when asked,
  // a static sequence (its display list is compiled in the frame, which cannot be recorded).
  static bool frame(float shift, bool compile_list) {
    begin_frame();
    vglIndexColori(kRed);
    vglBegin(VGL_POLYGON);
    constexpr std::array<std::array<float, 2>, 4> kSquare = {
        {{100, 100}, {200, 100}, {200, 200}, {100, 200}}};
    for (const auto& [x, y] : kSquare) {
      vglVertex2f(x, y);
    }
    vglEnd();
    if (compile_list) {
      const std::uint32_t list = vglBeginStaticSequence(0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 10.0f);
      vglEndStaticSequence();
      vglCallStaticSequence(list);
    }
    vglPushMatrix();
    vglTranslatef(400.0f + shift, 200.0f);
    vglRotatef(30.0f);
    vglIndexColori(kGreen);
    vglBegin(VGL_LINE_STRIP);
    vglVertex2f(-100.0f, 0.0f);
    vglVertex2f(0.0f, 50.0f);
    vglVertex2f(100.0f, 0.0f);
    vglEnd();
    vglPopMatrix();
    return vglEndFrame() != 0;
  }

  // A frame with blending on: an opaque disc, which the replay fills unblended and as other
  // triangles, under a translucent one that must blend. `blend_after` is GL_BLEND as the frame
  // leaves it.
  static bool blended_frame(float shift, bool blend_after) {
    begin_frame();
    vgl_gl.Enable(GL_BLEND);
    vgl_gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (const auto& [colour, x] : {std::pair{kRed, 300.0f}, {kTranslucentOrange, 340.0f}}) {
      vglIndexColori(colour);
      vglBegin(VGL_POLYGON);
      for (int i = 0; i < 40; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / 40.0;
        vglVertex2f(x + shift + static_cast<float>(60.0 * std::cos(angle)),
                    200.0f + static_cast<float>(60.0 * std::sin(angle)));
      }
      vglEnd();
    }
    if (!blend_after) {
      vgl_gl.Disable(GL_BLEND);
    }
    return vglEndFrame() != 0;
  }

  std::vector<Rgba> picture() const { return read_region(0, 0, 768, 400).pixels; }
};

TEST_F(FrameRecorderTest, SendsAFrameOnlyWhenItDiffersAndDrawsWhatTheCallsDrawStraight) {
  // The pictures of each frame drawn straight, every call sent as it is made.
  vgl_frames_without_skip = true;
  ASSERT_TRUE(frame(0.0f, false));
  const std::vector<Rgba> still = picture();
  ASSERT_TRUE(frame(3.0f, false));
  const std::vector<Rgba> moved = picture();
  ASSERT_TRUE(frame(0.0f, true));
  const std::vector<Rgba> with_list = picture();
  vgl_frames_without_skip = false;

  struct Step {
    const char* what;
    float shift;
    bool compile_list;
    bool sent;
    const std::vector<Rgba>& expected;
  };
  const std::array<Step, 7> steps = {{
      {"the first frame recorded", 0.0f, false, true, still},
      {"the same frame", 0.0f, false, false, still},
      {"the strip moved", 3.0f, false, true, moved},
      {"moved back", 0.0f, false, true, still},
      {"a list compiled in the frame", 0.0f, true, true, with_list},
      {"after a frame sent as it was built", 0.0f, false, true, still},
      {"the same again", 0.0f, false, false, still},
  }};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(frame(step.shift, step.compile_list), step.sent);
    EXPECT_TRUE(picture() == step.expected) << "the picture of the frame drawn straight";
  }
  EXPECT_NE(still, moved);
  EXPECT_EQ(errors().count, 0u);
}

TEST_F(FrameRecorderTest, FillsSentCheaperDrawTheSamePictureAndLeaveBlendingAsTheFrameSetIt) {
  vgl_fans_as_drawn = true;
  vgl_opaque_fills_blended = true;
  ASSERT_TRUE(blended_frame(0.0f, true));
  const std::vector<Rgba> as_drawn = picture();
  vgl_fans_as_drawn = false;
  vgl_opaque_fills_blended = false;
  for (const bool blend_after : {true, false}) {
    SCOPED_TRACE(blend_after ? "blending left on" : "blending left off");
    ASSERT_TRUE(blended_frame(blend_after ? 1.0f : 0.0f, blend_after));
    EXPECT_EQ(vgl_gl_system.IsEnabled(GL_BLEND), blend_after ? GL_TRUE : GL_FALSE);
  }
  ASSERT_TRUE(blended_frame(0.0f, true));
  EXPECT_TRUE(picture() == as_drawn) << "the picture of the frame with its fills sent as drawn";
  EXPECT_EQ(errors().count, 0u);
}

}  // namespace
}  // namespace harrow::testing
