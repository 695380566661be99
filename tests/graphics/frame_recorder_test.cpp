// The frame recorder: a frame built between vglBeginFrame and vglEndFrame is sent to GL only when
// it differs from the last frame sent, and a frame sent draws what its calls draw straight.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "drawing_fixture.h"
#include "gl/frame_recorder.h"
#include "vgl/frame.h"

namespace harrow::testing {
namespace {

class FrameRecorderTest : public DrawingTest {
 protected:
  void TearDown() override {
    vgl_frames_without_skip = false;
    DrawingTest::TearDown();
  }

  // One frame as the runtime builds it: a square, a turned strip moved by `shift`, and, when asked,
  // a static sequence (its display list is compiled in the frame, which cannot be recorded).
  static bool frame(float shift, bool compile_list) {
    vglBeginFrame();
    vglReset();
    vglOrtho(0.0f, 768.0f, 0.0f, 400.0f);
    vglViewport(0, 0, 768, 400);
    vglClearFrame(0.0f, 0.0f, 0.0f, 1.0f);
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

}  // namespace
}  // namespace harrow::testing
