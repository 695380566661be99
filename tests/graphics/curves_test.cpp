// Sectors, crowns, ellipses and arc edges: what reaches the pixels, how many points an arc
// gets, and how dashes run along arcs. Built for both flavours; where the plug-in differs the
// expectation says so.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "harrow/flavour.h"
#include "harrow/testing/gl_recorder.h"
#include "panel_frame.h"

namespace harrow::testing {
namespace {

constexpr std::array<vgl_color, 2> kColors = {{{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}};

constexpr bool kPluginBuild = harrow::kPluginBuild;

class CurvesTest : public PanelFrameTest {
 protected:
  void SetUp() override {
    PanelFrameTest::SetUp();
    if (!HasFatalFailure()) {
      white_frame();
    }
  }

  // A fresh frame drawing in opaque white.
  void white_frame() {
    start_frame();
    vglColorPointerf(kColors.data(), kColors.size());
    vglIndexColori(1);
  }

  // Vertex counts of the glDrawArrays calls of `mode` while `draw` runs.
  template <typename Draw>
  std::vector<int> drawn_counts(GLenum mode, Draw draw) {
    GlRecorder recorder;
    draw();
    std::vector<int> counts;
    for (const GlCall& call : recorder.calls_named("glDrawArrays")) {
      if (call.number(0) == mode) {
        counts.push_back(static_cast<int>(call.number(2)));
      }
    }
    return counts;
  }

  bool lit_polar(float cx, float cy, float radius, float degrees) const {
    const double a = degrees * std::numbers::pi / 180.0;
    return lit_at(static_cast<int>(std::lround(cx + radius * std::cos(a))),
                  static_cast<int>(std::lround(cy + radius * std::sin(a))));
  }
};

TEST_F(CurvesTest, SectorSweepsInBothDirections) {
  struct SweepCase {
    std::uint8_t direction;
    std::array<bool, 4> lit;  // halfway out at 45, 135, 225 and 315 degrees
  };
  for (const SweepCase& c :
       std::array<SweepCase, 2>{{{0, {true, false, false, false}}, {1, {false, true, true, true}}}}) {
    SCOPED_TRACE(int{c.direction});
    white_frame();
    vgluArcSector2f(384.0f, 200.0f, 100.0f, 0.0f, 90.0f, c.direction, VGLU_SECTOR_FILLED);
    for (int q = 0; q < 4; ++q) {
      EXPECT_EQ(lit_polar(384.0f, 200.0f, 50.0f, 45.0f + 90.0f * q), c.lit[q]) << "quadrant " << q;
    }
    EXPECT_FALSE(lit_polar(384.0f, 200.0f, 110.0f, 45.0f)) << "nothing beyond the radius";
  }
  EXPECT_EQ(errors().count, 0u);
}

TEST_F(CurvesTest, EqualAnglesDrawNothingAndAFullTurnACircle) {
  GlRecorder recorder;
  vgluArcSector2f(384.0f, 200.0f, 100.0f, 30.0f, 30.0f, 0, VGLU_SECTOR_FILLED);
  vgluArcSector2f(384.0f, 200.0f, 100.0f, 30.0f, 30.0f, 1, VGLU_SECTOR_ARC_LINE);
  EXPECT_EQ(recorder.count("glDrawArrays"), 0u);
  EXPECT_EQ(lit_count(), 0u);

  vgluArcSector2f(384.0f, 200.0f, 100.0f, 0.0f, 360.0f, 0, VGLU_SECTOR_FILLED);
  for (int q = 0; q < 8; ++q) {
    EXPECT_TRUE(lit_polar(384.0f, 200.0f, 95.0f, 22.5f + 45.0f * q));
  }
  EXPECT_EQ(errors().count, 0u);
}

struct StepCase {
  float radius;  // pixels (one unit is one pixel here)
  float start;
  float end;
  std::uint8_t direction;
  int vertices;  // centre, start point, n - 1 intermediate points, end point
};

// n = floor(s / 28) + 1 below 10 pixels, else ceil(s / step) with steps 17, 9, 5 and 3.4
// degrees from 10, 20, 60 and 260 pixels.
constexpr std::array<StepCase, 10> kStepCases = {{
    {5.0f, 0.0f, 90.0f, 0, 4 + 2},
    {5.0f, 0.0f, 20.0f, 0, 1 + 2},
    {15.0f, 0.0f, 90.0f, 0, 6 + 2},
    {15.0f, 45.0f, 0.0f, 1, 3 + 2},
    {40.0f, 0.0f, 90.0f, 0, 10 + 2},
    {40.0f, 0.0f, 90.0f, 1, 30 + 2},
    {100.0f, 0.0f, 360.0f, 0, 72 + 2},
    {100.0f, 10.0f, 55.0f, 0, 9 + 2},
    {300.0f, 0.0f, 360.0f, 0, 106 + 2},
    {100000.0f, 0.0f, 360.0f, 1, 106 + 2},  // no circle takes more than 106 steps
}};

TEST_F(CurvesTest, FilledSectorsGetTheStepsOfTheirRadius) {
  for (const StepCase& c : kStepCases) {
    SCOPED_TRACE(::testing::Message() << "radius " << c.radius << ", " << c.start << " to " << c.end);
    const std::vector<int> counts = drawn_counts(GL_TRIANGLE_FAN, [&] {
      vgluArcSector2f(384.0f, 200.0f, c.radius, c.start, c.end, c.direction, VGLU_SECTOR_FILLED);
    });
    EXPECT_EQ(counts, std::vector<int>{c.vertices});
  }
}

TEST_F(CurvesTest, SmallArcLinesLoseOneIntermediatePoint) {
  // Raw lines draw the strip as it is: start, intermediate points, end.
  vglSetRenderMode(VGL_RENDER_RAW);
  vglDisable(VGL_LINE_HALO);
  EXPECT_EQ(
      drawn_counts(GL_LINE_STRIP,
                   [] { vgluArcSector2f(384.0f, 200.0f, 12.0f, 0.0f, 90.0f, 0, VGLU_SECTOR_ARC_LINE); }),
      std::vector<int>{1 + (6 - 2) + 1})
      << "below 15 pixels, starting within 110 degrees";
  EXPECT_EQ(
      drawn_counts(GL_LINE_STRIP,
                   [] { vgluArcSector2f(384.0f, 200.0f, 12.0f, 120.0f, 210.0f, 0, VGLU_SECTOR_ARC_LINE); }),
      std::vector<int>{1 + (6 - 1) + 1});
  EXPECT_EQ(
      drawn_counts(GL_LINE_STRIP,
                   [] { vgluArcSector2f(384.0f, 200.0f, 40.0f, 0.0f, 90.0f, 0, VGLU_SECTOR_ARC_LINE); }),
      std::vector<int>{1 + (10 - 1) + 1});
}

TEST_F(CurvesTest, OutlineSectorDrawsBothRadii) {
  vgluArcSector2f(384.0f, 200.0f, 100.0f, 0.0f, 90.0f, 0, VGLU_SECTOR_OUTLINE);
  EXPECT_TRUE(lit_at(434, 200)) << "the radius along 0 degrees";
  EXPECT_TRUE(lit_at(384, 250)) << "the radius along 90 degrees";
  EXPECT_TRUE(lit_polar(384.0f, 200.0f, 100.0f, 45.0f)) << "the arc";
  EXPECT_FALSE(lit_polar(384.0f, 200.0f, 50.0f, 45.0f)) << "not filled";

  white_frame();
  vgluArcSector2f(384.0f, 200.0f, 100.0f, 0.0f, 90.0f, 0, VGLU_SECTOR_ARC_LINE);
  EXPECT_TRUE(lit_polar(384.0f, 200.0f, 100.0f, 45.0f));
  EXPECT_FALSE(lit_at(434, 200)) << "an arc line has no radii";
  EXPECT_FALSE(lit_at(384, 250));
}

TEST_F(CurvesTest, HalfPixelRadiusIsOneDot) {
  vgluArcSector2f(384.0f, 200.0f, 0.5f, 0.0f, 90.0f, 0, VGLU_SECTOR_FILLED);
  const PixelRegion region = read_region(374, 190, 21, 21);
  const LitBox box = lit_box(region, lit);
  ASSERT_FALSE(box.empty()) << "the dot is visible";
  EXPECT_LE(box.x_max - box.x_min, 1);
  EXPECT_LE(box.y_max - box.y_min, 1);
  EXPECT_NEAR(box.x_min, 384, 1);
  EXPECT_NEAR(box.y_min, 200, 1);
  EXPECT_EQ(lit_count(), region.count_if(lit)) << "nothing else";
}

TEST_F(CurvesTest, SectorRefusals) {
  struct Refusal {
    std::uint8_t direction;
    std::uint8_t type;
    float start;
    float end;
  };
  for (const Refusal& r : std::array<Refusal, 5>{{{0, 0, 0.0f, 90.0f},
                                                  {0, 4, 0.0f, 90.0f},
                                                  {2, 1, 0.0f, 90.0f},
                                                  {0, 1, 100000.0f, 90.0f},
                                                  {0, 1, 0.0f, -100000.0f}}}) {
    vgluArcSector2f(384.0f, 200.0f, 50.0f, r.start, r.end, r.direction, r.type);
  }
  vglBegin(VGL_LINE_STRIP);
  vgluArcSector2f(384.0f, 200.0f, 50.0f, 0.0f, 90.0f, 0, VGLU_SECTOR_FILLED);
  vglEnd();
  EXPECT_EQ(error_list(), std::vector<vgl_error_entry>(6, {VGL_ERR_ARC_SECTOR, 0}));
  EXPECT_EQ(lit_count(), 0u);
}

TEST_F(CurvesTest, CrownCoversTheRingBetweenItsRadii) {
  vgluCrown2f(384.0f, 200.0f, 100.0f, 40.0f, 0.0f, 180.0f, 0, VGLU_CROWN_FILLED);
  EXPECT_TRUE(lit_polar(384.0f, 200.0f, 80.0f, 90.0f));
  EXPECT_TRUE(lit_polar(384.0f, 200.0f, 80.0f, 10.0f));
  EXPECT_FALSE(lit_polar(384.0f, 200.0f, 40.0f, 90.0f)) << "inside the inner radius";
  EXPECT_FALSE(lit_polar(384.0f, 200.0f, 80.0f, 270.0f)) << "outside the angles";
  EXPECT_FALSE(lit_polar(384.0f, 200.0f, 110.0f, 90.0f));

  white_frame();
  vgluCrown2f(384.0f, 200.0f, 100.0f, 40.0f, 0.0f, 360.0f, 1, VGLU_CROWN_OUTLINE);
  EXPECT_TRUE(lit_polar(384.0f, 200.0f, 100.0f, 200.0f)) << "outer circle";
  EXPECT_TRUE(lit_polar(384.0f, 200.0f, 60.0f, 200.0f)) << "inner circle";
  EXPECT_FALSE(lit_polar(384.0f, 200.0f, 80.0f, 200.0f)) << "an outline";
  EXPECT_FALSE(lit_at(384 + 80, 200)) << "a whole ring has no join between its circles";
  EXPECT_EQ(errors().count, 0u);
}

TEST_F(CurvesTest, CrownAsWideAsItsRadiusIsASector) {
  vgluCrown2f(384.0f, 200.0f, 100.0f, 100.0f, 0.0f, 90.0f, 0, VGLU_CROWN_FILLED);
  const std::size_t crown = lit_count();
  EXPECT_TRUE(lit_polar(384.0f, 200.0f, 10.0f, 45.0f)) << "filled to the centre";
  white_frame();
  vgluArcSector2f(384.0f, 200.0f, 100.0f, 0.0f, 90.0f, 0, VGLU_SECTOR_FILLED);
  EXPECT_EQ(crown, lit_count());

  forget_errors();
  vgluCrown2f(384.0f, 200.0f, 100.0f, 0.0f, 0.0f, 90.0f, 0, VGLU_CROWN_FILLED);
  vgluCrown2f(384.0f, 200.0f, 100.0f, 101.0f, 0.0f, 90.0f, 0, VGLU_CROWN_FILLED);
  vgluCrown2f(384.0f, 200.0f, 100.0f, 10.0f, 0.0f, 90.0f, 2, VGLU_CROWN_FILLED);
  vgluCrown2f(384.0f, 200.0f, 100.0f, 10.0f, 0.0f, 90.0f, 0, 2);
  vglBegin(VGL_LINE_STRIP);  // a crown is never drawn into an open primitive
  vgluCrown2f(384.0f, 200.0f, 100.0f, 10.0f, 0.0f, 90.0f, 0, VGLU_CROWN_FILLED);
  vglEnd();
  EXPECT_EQ(error_list(), std::vector<vgl_error_entry>(5, {VGL_ERR_CROWN, 0}));
}

TEST_F(CurvesTest, EllipseWithoutAreaIsALineThroughItsCentre) {
  struct LineCase {
    const char* name;
    float rx;
    float ry;
    float start;
    LitBox expected;
  };
  const std::array<LineCase, 2> cases = {{
      {"rx 0: vertical, half-length ry", 0.0f, 60.0f, 0.0f, {384, 140, 384, 260}},
      {"angle beyond range: horizontal, half-length rx", 80.0f, 30.0f, 100000.0f, {304, 200, 464, 200}},
  }};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    white_frame();
    vgluArcEllipse2f(384.0f, 200.0f, c.rx, c.ry, c.start, 90.0f, 0, VGLU_ELLIPSE_FILLED);
    const LitBox box = lit_frame_box();
    // The line is a few pixels wide with round ends.
    EXPECT_NEAR(box.x_min, c.expected.x_min, 5);
    EXPECT_NEAR(box.y_min, c.expected.y_min, 5);
    EXPECT_NEAR(box.x_max, c.expected.x_max, 5);
    EXPECT_NEAR(box.y_max, c.expected.y_max, 5);
    EXPECT_EQ(errors().count, 0u);
  }
}

TEST_F(CurvesTest, EllipticSectorsAndArcs) {
  // Half-axes 200 and 80: the quarter from 0 to 90 degrees.
  vgluArcEllipse2f(384.0f, 200.0f, 200.0f, 80.0f, 0.0f, 90.0f, 0, VGLU_ELLIPSE_FILLED);
  EXPECT_TRUE(lit_at(384 + 190, 203));
  EXPECT_TRUE(lit_at(387, 200 + 75));
  EXPECT_FALSE(lit_at(384 + 150, 200 + 60)) << "outside the ellipse";
  EXPECT_FALSE(lit_at(384 - 100, 200 - 30)) << "outside the sector";

  white_frame();
  vgluArcEllipse2f(384.0f, 200.0f, 200.0f, 80.0f, 0.0f, 360.0f, 0, 1);  // a whole ellipse outline
  EXPECT_TRUE(lit_at(384 - 200, 200));
  EXPECT_TRUE(lit_at(384, 200 - 80));
  EXPECT_TRUE(lit_at(384 + 200, 200));
  EXPECT_FALSE(lit_at(384, 200)) << "not filled";

  forget_errors();
  vgluArcEllipse2f(384.0f, 200.0f, -20.0f, 80.0f, 0.0f, 90.0f, 0, VGLU_ELLIPSE_FILLED);
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_ARC_ELLIPSE, 0}}));
}

// The quarter circle between (300, 200) and (400, 200): radius 70.7 about (350, 250)
// counter-clockwise, reaching down to y = 179.3; clockwise about (350, 150), up to 220.7.
TEST_F(CurvesTest, ArcEdgeInsideAStrip) {
  struct EdgeCase {
    std::uint8_t direction;
    int bulge_y;
  };
  for (const EdgeCase& c : std::array<EdgeCase, 2>{{{0, 179}, {1, 221}}}) {
    SCOPED_TRACE(int{c.direction});
    white_frame();
    vglBegin(VGL_LINE_STRIP);
    vglVertex2f(300.0f, 200.0f);
    vgluArcSegment(c.direction, 90.0f);
    vglVertex2f(400.0f, 200.0f);
    vglVertex2f(400.0f, 300.0f);
    vglEnd();
    EXPECT_TRUE(lit_at(350, c.bulge_y));
    EXPECT_FALSE(lit_at(350, 200)) << "no straight edge";
    EXPECT_TRUE(lit_at(400, 250)) << "the following edge is straight";
    EXPECT_EQ(errors().count, 0u);
  }
}

TEST_F(CurvesTest, ArcEdgesOfPolygonsLoopsAndMaskShapes) {
  // A square whose bottom edge bulges down.
  vglBegin(VGL_POLYGON);
  vglVertex2f(300.0f, 200.0f);
  vgluArcSegment(0, 90.0f);
  vglVertex2f(400.0f, 200.0f);
  vglVertex2f(400.0f, 300.0f);
  vglVertex2f(300.0f, 300.0f);
  vglEnd();
  EXPECT_TRUE(lit_at(350, 185));
  EXPECT_FALSE(lit_at(350, 175));

  // A loop whose closing edge, from (300, 300) back to (300, 200), bulges left to x = 279.3.
  white_frame();
  vglBegin(VGL_LINE_LOOP);
  vglVertex2f(300.0f, 200.0f);
  vglVertex2f(400.0f, 200.0f);
  vglVertex2f(400.0f, 300.0f);
  vglVertex2f(300.0f, 300.0f);
  vgluArcSegment(0, 90.0f);
  vglEnd();
  EXPECT_TRUE(lit_at(280, 250));
  EXPECT_FALSE(lit_at(300, 250));

  // Mask shape 1: the segment between the chord and the quarter circle below it. Mask
  // shape 2: a half disc closed by the pending arc at vglEnd.
  white_frame();
  vglBegin(VGL_MASK_SHAPE_1);
  vglVertex2f(300.0f, 200.0f);
  vgluArcSegment(0, 90.0f);
  vglVertex2f(400.0f, 200.0f);
  vglEnd();
  vglBegin(VGL_MASK_SHAPE_2);
  vglVertex2f(500.0f, 200.0f);
  vglVertex2f(600.0f, 200.0f);
  vgluArcSegment(0, 180.0f);
  vglEnd();
  vglSetActiveMasks(VGL_MASK_SHAPE_1_ID | VGL_MASK_SHAPE_2_ID);
  fill_screen();
  EXPECT_TRUE(lit_at(350, 190));
  EXPECT_FALSE(lit_at(350, 210));
  EXPECT_FALSE(lit_at(350, 170));
  EXPECT_TRUE(lit_at(550, 240));
  EXPECT_FALSE(lit_at(550, 160));
  EXPECT_FALSE(lit_at(550, 260));
  EXPECT_EQ(errors().count, 0u);
}

TEST_F(CurvesTest, ArcEdgeAngles) {
  struct AngleCase {
    const char* name;
    std::uint8_t direction;
    float angle;
    bool refused;
  };
  // Refused and ignored angles leave the edge straight.
  const std::array<AngleCase, 7> cases = {{
      {"1.5 degrees: ignored", 0, 1.5f, false},
      {"-1.5 degrees: ignored", 0, -1.5f, false},
      {"360 degrees", 0, 360.0f, true},
      {"400 degrees, a whole turn and more", 0, 400.0f, true},
      {"-90 degrees", 0, -90.0f, true},
      {"0 degrees", 0, 0.0f, true},
      {"direction 2", 2, 90.0f, true},
  }};
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(c.name);
    white_frame();
    forget_errors();
    vglBegin(VGL_LINE_STRIP);
    vglVertex2f(300.0f, 200.0f);
    vgluArcSegment(c.direction, c.angle);
    vglVertex2f(400.0f, 200.0f);
    vglEnd();
    EXPECT_TRUE(lit_at(350, 200)) << "the edge is drawn, straight";
    EXPECT_FALSE(lit_at(350, 185));
    if (c.refused) {
      EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_ARC_SEGMENT, 0}}));
    } else {
      EXPECT_EQ(errors().count, 0u);
    }
  }
  forget_errors();
  vgluArcSegment(0, 90.0f);
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_ARC_SEGMENT, 0}})) << "outside a primitive";
  EXPECT_EQ(state().arcs.pending_arc, 0);
}

TEST_F(CurvesTest, AnArcEdgeNoVertexTookDoesNotBendALaterPrimitive) {
  const auto strip_ending_in_an_arc = [] {
    vglBegin(VGL_LINE_STRIP);
    vglVertex2f(100.0f, 300.0f);
    vglVertex2f(200.0f, 300.0f);
    vgluArcSegment(0, 90.0f);
    vglEnd();
  };
  const auto next_strip = [] {
    vglBegin(VGL_LINE_STRIP);
    vglVertex2f(300.0f, 300.0f);
    vglVertex2f(400.0f, 300.0f);
    vglEnd();
  };
  strip_ending_in_an_arc();
  EXPECT_EQ(state().arcs.pending_arc, 0) << "vglEnd drops it";
  next_strip();
  EXPECT_TRUE(lit_at(350, 300));
  EXPECT_FALSE(lit_at(250, 280)) << "no arc from the old strip's end";
  EXPECT_FALSE(lit_at(250, 300));

  vglBegin(VGL_LINE_STRIP);
  vglVertex2f(100.0f, 300.0f);
  vgluArcSegment(0, 90.0f);
  white_frame();  // the frame ends with the primitive still open
  EXPECT_EQ(state().arcs.pending_arc, 0) << "the reset drops it";
  next_strip();
  EXPECT_TRUE(lit_at(350, 300));
  EXPECT_FALSE(lit_at(250, 280));

  // A vglBegin inside an open primitive restarts it: the arc of the abandoned one goes too.
  white_frame();
  vglBegin(VGL_LINE_STRIP);
  vglVertex2f(100.0f, 300.0f);
  vglVertex2f(200.0f, 300.0f);
  vgluArcSegment(0, 90.0f);
  next_strip();
  EXPECT_TRUE(lit_at(350, 300));
  EXPECT_FALSE(lit_at(250, 280)) << "no arc from the abandoned strip's end";
  EXPECT_FALSE(lit_at(350, 280)) << "the restarted strip's first edge is straight";
  EXPECT_EQ(errors().count, 0u);
}

TEST_F(CurvesTest, ArcEdgeBounds) {
  struct BoundsCase {
    const char* name;
    std::uint8_t direction;
    float angle;
    std::array<float, 4> from_to;
    std::array<float, 4> bounds;  // xmin, ymin, xmax, ymax
  };
  const std::array<BoundsCase, 5> cases = {{
      {"quarter counter-clockwise about the origin", 0, 90.0f, {10, 0, 0, 10}, {0, 0, 10, 10}},
      {"three quarters clockwise: passes 0, 270 and 180", 1, 270.0f, {10, 0, 0, 10}, {-10, -10, 10, 10}},
      {"half circle below the chord", 0, 180.0f, {-10, 0, 10, 0}, {-10, -10, 10, 0}},
      {"half circle above the chord", 1, 180.0f, {-10, 0, 10, 0}, {-10, 0, 10, 10}},
      {"350 degrees from 10 degrees wraps past all four",
       0,
       350.0f,
       {9.848f, 1.736f, 10, 0},
       {-10, -10, 10, 10}},
  }};
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<float, 4> out{};
    vglGetArcSegmentBounds(c.direction, c.angle, c.from_to[0], c.from_to[1], c.from_to[2], c.from_to[3],
                           &out[0], &out[1], &out[2], &out[3]);
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_NEAR(out[i], c.bounds[i], 0.05f) << "result " << i;
    }
  }
  EXPECT_EQ(errors().count, 0u);

  std::array<float, 4> out{};
  vglGetArcSegmentBounds(0, 90.0f, 3.0f, 4.0f, 3.0f, 4.0f, &out[0], &out[1], &out[2], &out[3]);
  EXPECT_EQ(out, (std::array<float, 4>{3.0f, 4.0f, 3.0f, 4.0f})) << "no chord: the points themselves";

  for (const auto& [direction, angle] : std::array<std::pair<std::uint8_t, float>, 5>{
           {{2, 90.0f}, {0, 0.0f}, {0, 360.0f}, {0, 400.0f}, {1, -90.0f}}}) {
    out = {1.0f, 1.0f, 1.0f, 1.0f};
    forget_errors();
    vglGetArcSegmentBounds(direction, angle, 10.0f, 0.0f, 0.0f, 10.0f, &out[0], &out[1], &out[2], &out[3]);
    EXPECT_EQ(out, (std::array<float, 4>{})) << angle;
    EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_ARC_SEGMENT_BOUNDS, 0}})) << angle;
  }
}

// A 12-on, 12-off pattern on a strip: a straight edge of 18 pixels, an arc edge of radius
// 200 over 20 degrees (69.8 pixels long, chords and arcs agree to 0.01 pixel), then a
// straight edge of 40 pixels. The pattern runs on across both joints.
TEST_F(CurvesTest, DashedArcEdgeContinuesTheDashPhase) {
  vglSetRenderMode(VGL_RENDER_RAW);  // square dash ends exactly where the pattern puts them
  vglIndexLineWidthi(7);
  vglIndexLineStipplei(1);
  const float r = 200.0f;
  const float chord = 2.0f * r * std::sin(10.0f * std::numbers::pi_v<float> / 180.0f);
  const float bx = 118.0f;
  const float cx = bx + chord;
  vglBegin(VGL_LINE_STRIP);
  vglVertex2f(100.0f, 100.0f);
  vglVertex2f(bx, 100.0f);
  vgluArcSegment(0, 20.0f);
  vglVertex2f(cx, 100.0f);
  vglVertex2f(cx + 40.0f, 100.0f);
  vglEnd();
  EXPECT_EQ(errors().count, 0u);

  // Points along the arc: about (bx + chord / 2, 100 + h), from 260 to 280 degrees.
  const float ox = (bx + cx) * 0.5f;
  const float oy = 100.0f + r * std::cos(10.0f * std::numbers::pi_v<float> / 180.0f);
  const auto on_arc = [&](float s) {
    const float a = (260.0f + s / r * 180.0f / std::numbers::pi_v<float>)*std::numbers::pi_v<float> / 180.0f;
    return lit_at(static_cast<int>(std::lround(ox + r * std::cos(a))),
                  static_cast<int>(std::lround(oy + r * std::sin(a))));
  };
  EXPECT_TRUE(lit_at(106, 100)) << "first dash of the straight edge";
  EXPECT_FALSE(lit_at(116, 100)) << "its gap";
  // The arc starts 6 pixels into a gap: dashes over 6..18, 30..42 and 54..66.
  struct Probe {
    float s;
    bool lit;
  };
  for (const Probe& p : std::array<Probe, 6>{
           {{2.0f, false}, {12.0f, true}, {24.0f, false}, {36.0f, true}, {48.0f, false}, {60.0f, true}}}) {
    EXPECT_EQ(on_arc(p.s), p.lit) << "at " << p.s << " pixels along the arc";
  }
  // The arc ends 3.8 pixels into a gap: the last edge has gap to 8.2, dash to 20.2.
  EXPECT_FALSE(lit_at(static_cast<int>(cx + 4.0f), 100));
  EXPECT_TRUE(lit_at(static_cast<int>(cx + 14.0f), 100));
  EXPECT_FALSE(lit_at(static_cast<int>(cx + 26.0f), 100));
}

TEST_F(CurvesTest, DashesOnAHugeArcStillEnd) {
  // At this radius a dash spans about 7e-28 degrees: from 45 degrees on, adding it changes
  // nothing, and the pattern stops instead of circling in place.
  vglIndexLineStipplei(1);
  vgluArcSector2f(384.0f, 200.0f, 1.0e30f, 45.0f, 135.0f, 0, VGLU_SECTOR_ARC_LINE);
  EXPECT_EQ(errors().count, 0u);
  // From 0 degrees the spans still move the angle, by steps too small to ever reach the end:
  // the dashes end when the vertex buffer is full, with the error recorded once.
  vgluArcSector2f(384.0f, 200.0f, 1.0e30f, 0.0f, 90.0f, 0, VGLU_SECTOR_ARC_LINE);
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_VERTEX, 0}}));
}

TEST(CurveAngles, HugeOffsetsKeepTheirAngle) {
  // Arc angles come from acos(|dx| / r); offsets near the float limit must not overflow.
  EXPECT_NEAR(mth_acos_degree(3.0e38f, 3.0e38f), 0.0f, 0.1f);
  EXPECT_NEAR(mth_acos_degree(3.3e38f, 3.4e38f), 13.9f, 0.2f);
}

TEST_F(CurvesTest, DashedArcLinesKeepTheirPixelLengths) {
  // A dashed full circle of radius 100 in the 12-on, 12-off pattern: about half its pixels.
  vglIndexLineWidthi(0);
  vgluArcSector2f(384.0f, 200.0f, 100.0f, 0.0f, 360.0f, 0, VGLU_SECTOR_ARC_LINE);
  const std::size_t solid = lit_count();
  white_frame();
  vglIndexLineWidthi(0);
  vglIndexLineStipplei(1);
  vgluArcSector2f(384.0f, 200.0f, 100.0f, 0.0f, 360.0f, 0, VGLU_SECTOR_ARC_LINE);
  const std::size_t dashed = lit_count();
  EXPECT_GT(dashed, solid * 4 / 10);
  EXPECT_LT(dashed, solid * 7 / 10);
  EXPECT_EQ(errors().count, 0u);
}

TEST_F(CurvesTest, DotSizeByFlavour) {
  GlRecorder recorder;
  vgluArcSector2f(384.0f, 200.0f, 0.75f, 0.0f, 90.0f, 0, VGLU_SECTOR_FILLED);
  vgluCrown2f(300.0f, 200.0f, 0.75f, 0.5f, 0.0f, 90.0f, 0, VGLU_CROWN_FILLED);
  const std::vector<GlCall> sizes = recorder.calls_named("glPointSize");
  ASSERT_EQ(sizes.size(), 2u);
  for (const GlCall& size : sizes) {
    // The plug-in's dot is as wide as the shape; the program's is one pixel.
    EXPECT_FLOAT_EQ(size.number(0), kPluginBuild ? 1.5 : 1.0);
  }
  EXPECT_TRUE(lit_at(384, 200));
  EXPECT_TRUE(lit_at(300, 200));
}

TEST_F(CurvesTest, DashesOnLargeArcsByFlavour) {
  // 12-on, 12-off along a quarter circle of radius 100 (157 pixels): seven dashes, each a
  // chord of 2 vertices in the program and a small arc of 2 steps (4 vertices) in the plug-in.
  vglSetRenderMode(VGL_RENDER_RAW);
  vglIndexLineStipplei(1);
  EXPECT_EQ(
      drawn_counts(GL_LINES,
                   [] { vgluArcSector2f(384.0f, 200.0f, 100.0f, 0.0f, 90.0f, 0, VGLU_SECTOR_ARC_LINE); }),
      std::vector<int>{kPluginBuild ? 7 * 4 : 7 * 2});
}

TEST_F(CurvesTest, LoopClosedByAnArcByFlavour) {
  // The closing half circle from (300, 300) to (300, 200), radius 50 pixels, has 20 steps of
  // 9 degrees. Its end point lands on the first vertex, and the plug-in leaves it out.
  vglSetRenderMode(VGL_RENDER_RAW);
  const std::vector<int> counts = drawn_counts(GL_LINE_LOOP, [] {
    vglBegin(VGL_LINE_LOOP);
    vglVertex2f(300.0f, 200.0f);
    vglVertex2f(400.0f, 200.0f);
    vglVertex2f(400.0f, 300.0f);
    vglVertex2f(300.0f, 300.0f);
    vgluArcSegment(0, 180.0f);
    vglEnd();
  });
  EXPECT_EQ(counts, std::vector<int>{4 + 19 + (kPluginBuild ? 0 : 1)});
}

#if HARROW_PLUGIN_BUILD
// The program draws tiny ellipses like any other.
TEST_F(CurvesTest, TinyEllipsesInThePlugin) {
  GlRecorder recorder;
  vgluArcEllipse2f(384.0f, 200.0f, 0.8f, 0.6f, 0.0f, 360.0f, 0, VGLU_ELLIPSE_FILLED);
  const std::vector<GlCall> sizes = recorder.calls_named("glPointSize");
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_NEAR(sizes[0].number(0), 1.4, 1e-6) << "a dot as wide as both half-axes";

  white_frame();
  vgluArcEllipse2f(384.0f, 200.0f, 50.0f, 0.5f, 0.0f, 360.0f, 0, VGLU_ELLIPSE_FILLED);
  const LitBox box = lit_frame_box();
  EXPECT_NEAR(box.x_min, 334, 3) << "the line along the wide axis";
  EXPECT_NEAR(box.x_max, 434, 3);
  EXPECT_NEAR(box.y_min, 200, 3);
  EXPECT_NEAR(box.y_max, 200, 3);
}

TEST_F(CurvesTest, TinyEllipseInsideAnOpenPrimitiveLeavesItIntact) {
  // The ellipse call does not check for an open primitive; its dot must not take the place
  // of the polygon's first vertex nor leave the polygon in the GL state of a line.
  vglBegin(VGL_POLYGON);
  vglVertex2f(300.0f, 100.0f);
  vgluArcEllipse2f(600.0f, 300.0f, 0.8f, 0.6f, 0.0f, 360.0f, 0, VGLU_ELLIPSE_FILLED);
  vglVertex2f(400.0f, 100.0f);
  vglVertex2f(400.0f, 200.0f);
  vglVertex2f(300.0f, 200.0f);
  vglEnd();
  EXPECT_TRUE(lit_at(305, 105)) << "the corner at the first vertex";
  EXPECT_TRUE(lit_at(350, 150));
  EXPECT_TRUE(lit_at(600, 300)) << "the dot";
  EXPECT_EQ(errors().count, 0u);
}
#endif

}  // namespace
}  // namespace harrow::testing
