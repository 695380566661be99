// Masks, clip boxes, clip planes and scissors: what reaches the pixels after each, and the
// errors of their misuse.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "drawing/reference_drawing.h"
#include "harrow/testing/gl_recorder.h"
#include "panel_frame.h"

namespace harrow::testing {
namespace {

using ClippingTest = PanelFrameTest;

// Probe points around two overlapping boxes: box 1 is (100,100)-(200,200), box 2
// (150,150)-(250,250).
struct Probes {
  // Each field says whether that probe is expected lit after fill_screen; the four points lie in
  // box 1 only, in both boxes, in box 2 only and in neither box.
  bool only_box1;  // (120, 120)
  bool both;       // (175, 175)
  bool only_box2;  // (225, 225)
  bool neither;    // (400, 300)
};

// The two outside flags go to vglClipBox as its second argument. `active` is the word given to
// vglSetActiveMasks, where bit 1 is box 1 and bit 2 is box 2, so 3 turns both boxes on.
struct BoxCase {
  const char* name;
  std::uint8_t box1_outside;
  std::uint8_t box2_outside;
  std::uint32_t active;
  Probes lit;
};

// Active inside boxes combine as a union. Once any active box is an outside box, the outside boxes
// alone decide. For example, active 3 with box 1 outside and box 2 inside lights only (225,225)
// and (400,300), which is exactly "outside box 1"; the inside of box 2 adds nothing.
constexpr std::array<BoxCase, 7> kBoxCases = {{
    {"inside box 1", 0, 0, 1, {true, true, false, false}},
    {"outside box 1", 1, 0, 1, {false, false, true, true}},
    {"inside box 2", 0, 0, 2, {false, true, true, false}},
    {"two inside boxes: their union", 0, 0, 3, {true, true, true, false}},
    {"two outside boxes: outside both", 1, 1, 3, {false, false, false, true}},
    {"outside box 1, inside box 2: the outside box only", 1, 0, 3, {false, false, true, true}},
    {"inside box 1, outside box 2: the outside box only", 0, 1, 3, {true, false, false, true}},
}};

TEST_F(ClippingTest, ClipBoxesKeepTheirSideAndCombine) {
  for (const BoxCase& c : kBoxCases) {
    SCOPED_TRACE(c.name);
    start_frame();
    // start_frame gives allocations back every frame, so each case gets identifiers 1 and 2 again.
    ASSERT_EQ(vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX), 1u);
    ASSERT_EQ(vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX), 2u);
    // Corners in any order.
    vglClipBox(1, c.box1_outside, 200.0f, 200.0f, 100.0f, 100.0f);
    // Box 1 above is given its corners swapped and still means (100,100)-(200,200).
    vglClipBox(2, c.box2_outside, 150.0f, 150.0f, 250.0f, 250.0f);
    // The masks act only from this call on; they shape what the following fill_screen lights.
    vglSetActiveMasks(c.active);
    fill_screen();
    EXPECT_EQ(lit_at(120, 120), c.lit.only_box1);
    EXPECT_EQ(lit_at(175, 175), c.lit.both);
    EXPECT_EQ(lit_at(225, 225), c.lit.only_box2);
    EXPECT_EQ(lit_at(400, 300), c.lit.neither);
    // Every case here is valid use, so no error may be recorded.
    EXPECT_EQ(errors().count, 0u);
  }
}

// Which masks a point lies in, for the layout of MaskCombinations: box 1 (100,100)-(300,300),
// box 2 (400,100)-(600,300), shape 1 the band y 150..250 from x 50 to 700, shape 2 the band
// x 250..450 from y 50 to 350.
struct Membership {
  // The comparisons in membership are strict, so a point on an edge belongs to no mask. The probes
  // never land on an edge anyway.
  bool box1;
  bool box2;
  bool shape1;
  bool shape2;
};

// Example: (325,175) has x ≥ 300, so it is in neither box. It lies in shape 1 (50<325<700,
// 150<175<250) and in shape 2 (250<325<450, 50<175<350).
Membership membership(int x, int y) {
  return {x > 100 && x < 300 && y > 100 && y<300, x> 400 && x < 600 && y > 100 && y<300, x> 50 && x < 700 &&
          y > 150 && y<250, x> 250 && x < 450 && y > 50 && y < 350};
}

// In `active`, bits 1 and 2 are the boxes and bits 4 and 8 are shapes 1 and 2. `visible` maps a
// point's membership to whether it must end up lit.
struct MaskCase {
  const char* name;
  std::uint8_t box1_outside;
  std::uint8_t box2_outside;
  std::uint32_t active;
  bool (*visible)(Membership);
};

// Active masks of the same kind combine as a union, and the kinds intersect. Example: 13 = 1 + 4 +
// 8 gives box 1 and (shape 1 or shape 2). Outside boxes subtract, and in the last case (7 with box
// 1 outside) the inside box 2 drops out, leaving "not box 1 and shape 1".
const std::array<MaskCase, 16> kMaskCases = {{
    {"shape 1", 0, 0, 4, [](Membership m) { return m.shape1; }},
    {"shape 2", 0, 0, 8, [](Membership m) { return m.shape2; }},
    {"union of both shapes", 0, 0, 12, [](Membership m) { return m.shape1 || m.shape2; }},
    {"box 1 and shape 1", 0, 0, 5, [](Membership m) { return m.box1 && m.shape1; }},
    {"box 1 and shape 2", 0, 0, 9, [](Membership m) { return m.box1 && m.shape2; }},
    {"box 2 and shape 1", 0, 0, 6, [](Membership m) { return m.box2 && m.shape1; }},
    {"box 2 and shape 2", 0, 0, 10, [](Membership m) { return m.box2 && m.shape2; }},
    {"box 1 and either shape", 0, 0, 13, [](Membership m) { return m.box1 && (m.shape1 || m.shape2); }},
    {"box 2 and either shape", 0, 0, 14, [](Membership m) { return m.box2 && (m.shape1 || m.shape2); }},
    {"either box and shape 1", 0, 0, 7, [](Membership m) { return (m.box1 || m.box2) && m.shape1; }},
    {"either box and shape 2", 0, 0, 11, [](Membership m) { return (m.box1 || m.box2) && m.shape2; }},
    {"either box and either shape", 0, 0, 15,
     [](Membership m) { return (m.box1 || m.box2) && (m.shape1 || m.shape2); }},
    {"outside box 1 and shape 1", 1, 0, 5, [](Membership m) { return !m.box1 && m.shape1; }},
    {"outside both boxes and shape 2", 1, 1, 11, [](Membership m) { return !m.box1 && !m.box2 && m.shape2; }},
    {"outside both boxes and either shape", 1, 1, 15,
     [](Membership m) { return !m.box1 && !m.box2 && (m.shape1 || m.shape2); }},
    {"outside box 1, inside box 2, shape 1: the outside box only", 1, 0, 7,
     [](Membership m) { return !m.box1 && m.shape1; }},
}};

// With a mask shape as the mode, the four vertices define the shape instead of drawing. They go
// round an axis-aligned rectangle in order: (x1,y1), (x2,y1), (x2,y2), (x1,y2).
void define_band(std::int32_t mode, float x1, float y1, float x2, float y2) {
  vglBegin(mode);
  vglVertex2f(x1, y1);
  vglVertex2f(x2, y1);
  vglVertex2f(x2, y2);
  vglVertex2f(x1, y2);
  vglEnd();
}

TEST_F(ClippingTest, MaskCombinations) {
  for (const MaskCase& c : kMaskCases) {
    SCOPED_TRACE(c.name);
    // Each case starts a fresh frame, so no box, shape or active word carries over from the case
    // before.
    start_frame();
    vglClipBox(1, c.box1_outside, 100.0f, 100.0f, 300.0f, 300.0f);
    vglClipBox(2, c.box2_outside, 400.0f, 100.0f, 600.0f, 300.0f);
    define_band(VGL_MASK_SHAPE_1, 50.0f, 150.0f, 700.0f, 250.0f);
    define_band(VGL_MASK_SHAPE_2, 250.0f, 50.0f, 450.0f, 350.0f);
    vglSetActiveMasks(c.active);
    fill_screen();
    // The frame is read back once and every probe indexes this copy.
    const PixelRegion frame = read_region(0, 0, kWidth, kHeight);
    int wrong = 0;
    // Probes at odd multiples of 25, away from every edge (multiples of 50).
    for (int y = 25; y < kHeight; y += 50) {
      for (int x = 25; x < kWidth; x += 50) {
        // ADD_FAILURE reports each wrong probe with its coordinates and lets the loop go on, so
        // one case lists all its mismatches; `wrong` only sums them.
        if (lit(frame.at(x, y)) != c.visible(membership(x, y))) {
          ADD_FAILURE() << "at (" << x << ", " << y << ") lit " << lit(frame.at(x, y));
          ++wrong;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(errors().count, 0u);
  }
}

// ---- Cheaper mask drawing ---------------------------------------------------------------------

// A frame started as the runtime starts it: the whole window cleared by vglClearFrame.
void start_cleared_frame(int width, int height) {
  // The frame is cleared by vglClearFrame, which sets colour to opaque black. Only after that call
  // does the cheaper mask drawing skip its stencil clear, as
  // MasksAfterVglClearFrameSkipTheirClearAndLimitTheScissorTest checks.
  vglReset();
  vglOrtho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height));
  vglViewport(0, 0, width, height);
  vglClearFrame(0.0f, 0.0f, 0.0f, 1.0f);
}

// Each step of a scene leaves its own mark: a grey level of its own over the window.
void fill_window(float grey) { fill_grey(0.0f, 0.0f, 800.0f, 600.0f, grey); }

// A list that switches the stencil test off and covers the window.
std::uint32_t g_unmasked_list = 0;

// Corners are in window units, the same units that start_cleared_frame maps onto pixels.
struct Band {
  float x1, y1, x2, y2;
};
// The small band (300..400 × 250..300) lies wholly inside the large one (100..600 × 50..350).
// Passing them in either order covers a shape that grows and a shape that shrinks.
constexpr Band kSmallBand = {300.0f, 250.0f, 400.0f, 300.0f};
constexpr Band kLargeBand = {100.0f, 50.0f, 600.0f, 350.0f};

// Shape 1 defined as one band and filled through, then defined again as the other and filled
// through with another grey.
void fill_through_a_shape_defined_twice(Band first, Band second) {
  // The shape is allocated once and defined twice.
  vglAllocateMaskID(VGL_MASK_KIND_SHAPE);
  define_band(VGL_MASK_SHAPE_1, first.x1, first.y1, first.x2, first.y2);
  vglSetActiveMasks(VGL_MASK_SHAPE_1_ID);
  fill_window(0.5f);
  // The shape is still active from the call two lines up, so this definition happens while it is
  // in effect. Whatever the library does with it, both drawings must give the same pixels.
  define_band(VGL_MASK_SHAPE_1, second.x1, second.y1, second.x2, second.y2);
  vglSetActiveMasks(VGL_MASK_SHAPE_1_ID);
  fill_window(1.0f);
}

// `draw` runs right after start_cleared_frame, once under each drawing.
struct MaskScene {
  const char* name;
  void (*draw)();
};

// Every scene is drawn with the reference drawing and with the cheaper one, and the two frames
// must match.
const std::array<MaskScene, 8> kMaskScenes = {{
    {"a shape defined again in the frame, larger, while in effect",
     [] { fill_through_a_shape_defined_twice(kSmallBand, kLargeBand); }},
    {"a shape defined again in the frame, smaller",
     [] { fill_through_a_shape_defined_twice(kLargeBand, kSmallBand); }},
    {"a frame without vglClearFrame after the stencil buffer was written outside the library",
     [] {
       // The scene writes 0xFF into the whole stencil buffer straight through GL, with colour
       // writes off, so the window stays black but the stencil is dirty.
       vgl_gl_system.Enable(GL_STENCIL_TEST);
       vgl_gl_system.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
       vgl_gl_system.StencilMask(0xFF);
       vgl_gl_system.StencilFunc(GL_ALWAYS, 0xFF, 0xFF);
       vgl_gl_system.StencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
       fill_window(1.0f);
       vgl_gl_system.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
       // A stencil write mask of 0 stops later GL calls of this scene from changing the stencil by
       // accident.
       vgl_gl_system.StencilMask(0);
       vglReset();  // the next frame, its colour cleared and its stencil buffer left as it is
       vgl_gl_system.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
       vgl_gl_system.Clear(GL_COLOR_BUFFER_BIT);
       // This frame never went through vglClearFrame, so the cheaper drawing may not assume a
       // clean stencil; it must still match the reference.
       vglAllocateMaskID(VGL_MASK_KIND_SHAPE);
       define_band(VGL_MASK_SHAPE_1, 300.0f, 150.0f, 400.0f, 250.0f);
       vglSetActiveMasks(VGL_MASK_SHAPE_1_ID);
       fill_window(1.0f);
     }},
    {"either of two shapes",
     [] {
       // Shape 2 is filled first with 0.5, and then both shapes together with 1.0.
       vglAllocateMaskID(VGL_MASK_KIND_SHAPE);
       vglAllocateMaskID(VGL_MASK_KIND_SHAPE);
       define_band(VGL_MASK_SHAPE_1, 50.0f, 150.0f, 200.0f, 250.0f);
       define_band(VGL_MASK_SHAPE_2, 500.0f, 50.0f, 700.0f, 350.0f);
       vglSetActiveMasks(VGL_MASK_SHAPE_2_ID);
       fill_window(0.5f);
       vglSetActiveMasks(VGL_MASK_SHAPE_1_ID | VGL_MASK_SHAPE_2_ID);
       fill_window(1.0f);
       // Turning the masks off must bring unmasked drawing back. The 30 × 30 corner square lies
       // outside both bands, which start at x 50 and y 50.
       vglSetActiveMasks(0);
       fill_grey(0.0f, 0.0f, 30.0f, 30.0f, 0.25f);
     }},
    {"scissors begun and ended inside a shape",
     [] {
       // The outer scissor spans (250,50)-(650,250) from the translated origin. The inner one,
       // (250,50)-(350,150), is limited by it. Both overlap the shape band 100..500 × 100..300.
       vglAllocateMaskID(VGL_MASK_KIND_SHAPE);
       define_band(VGL_MASK_SHAPE_1, 100.0f, 100.0f, 500.0f, 300.0f);
       vglSetActiveMasks(VGL_MASK_SHAPE_1_ID);
       vglPushMatrixAndTranslate(250.0f, 50.0f);
       vglBeginScissor(400.0f, 200.0f);
       fill_window(0.25f);
       vglBeginScissor(100.0f, 100.0f);
       fill_window(0.5f);
       vglEndScissor();
       fill_window(0.75f);
       vglEndScissor();
       // The matrix is popped only after both scissors have ended, so their ends are not shifted
       // by the pop.
       vglPopMatrixAndTranslate();
       fill_window(1.0f);
     }},
    {"a scissor begun before the shape is defined",
     [] {
       // The scissor, (0,0)-(300,200), is in place before the shape exists. While a mask is in
       // effect the cheaper drawing sets the scissor test to the mask's bounds, so this scene
       // checks that the user's scissor still holds.
       vglBeginScissor(300.0f, 200.0f);
       vglAllocateMaskID(VGL_MASK_KIND_SHAPE);
       define_band(VGL_MASK_SHAPE_1, 100.0f, 100.0f, 500.0f, 300.0f);
       vglSetActiveMasks(VGL_MASK_SHAPE_1_ID);
       fill_window(0.5f);
       vglEndScissor();
       fill_window(1.0f);
     }},
    {"a clip box with a shape",
     [] {
       vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX);
       vglAllocateMaskID(VGL_MASK_KIND_SHAPE);
       // Box 1 is an outside box, (200,100)-(300,200). Together with the shape below, the expected
       // area is the band with that box cut out.
       vglClipBox(1, 1, 200.0f, 100.0f, 300.0f, 200.0f);
       define_band(VGL_MASK_SHAPE_1, 100.0f, 50.0f, 600.0f, 350.0f);
       vglSetActiveMasks(VGL_CLIP_BOX_1 | VGL_MASK_SHAPE_1_ID);
       fill_window(1.0f);
     }},
    {"a static sequence that draws without masks replayed inside a shape",
     [] {
       vglAllocateMaskID(VGL_MASK_KIND_SHAPE);
       define_band(VGL_MASK_SHAPE_1, 300.0f, 150.0f, 400.0f, 250.0f);
       vglSetActiveMasks(VGL_MASK_SHAPE_1_ID);
       fill_window(0.5f);
       // The replayed list switches the stencil test off itself and fills the window, so the shape
       // must not limit it in either drawing.
       vglCallStaticSequence(g_unmasked_list);
     }},
}};

// The reference drawing of masks and the cheaper one give the same pixels, byte for byte.
TEST_F(ClippingTest, CheaperMaskDrawingGivesTheReferencePixels) {
  start_cleared_frame(kWidth, kHeight);
  // The GL calls between vglBeginStaticSequence and vglEndStaticSequence make up the list that the
  // last scene replays. A 0 identifier would leave that scene nothing to call, so the test stops
  // there.
  g_unmasked_list = vglBeginStaticSequence(0.0f, 0.0f, 0.0f, 0.0f, 800.0f, 600.0f);
  ASSERT_NE(g_unmasked_list, 0u);
  vgl_gl_system.Disable(GL_STENCIL_TEST);
  fill_window(1.0f);
  vglEndStaticSequence();
  for (const MaskScene& scene : kMaskScenes) {
    SCOPED_TRACE(scene.name);
    std::array<PixelRegion, 2> frames;
    // Index 0 holds the reference frame and index 1 the cheaper frame.
    for (const bool reference : {true, false}) {
      vgl_set_reference_drawing(reference);
      start_cleared_frame(kWidth, kHeight);
      scene.draw();
      frames[reference ? 0 : 1] = read_region(0, 0, kWidth, kHeight);
      // The switch goes back to false after each pass, so the cheaper drawing stays the default
      // for the later tests.
      vgl_set_reference_drawing(false);
    }
    // A scene that left every pixel black would match trivially. Requiring some red in the
    // reference frame rules that out.
    EXPECT_GT(lit_box(frames[0], [](Rgba c) { return c.r > 0; }).x_max, 0) << "the scene draws";
    std::size_t different = 0;
    for (std::size_t i = 0; i < frames[0].pixels.size(); ++i) {
      different += frames[0].pixels[i] == frames[1].pixels[i] ? 0 : 1;
    }
    EXPECT_EQ(different, 0u);
    EXPECT_EQ(errors().count, 0u);
  }
}

// The cheaper drawing is taken: after vglClearFrame a mask is written without a stencil clear,
// and while it is in effect the scissor test holds its bounds; the reference drawing clears and
// leaves the scissor test off. A frame without vglClearFrame clears.
TEST_F(ClippingTest, MasksAfterVglClearFrameSkipTheirClearAndLimitTheScissorTest) {
  // Each pass starts its own cleared frame, so the reference pass does not inherit the cheaper
  // pass's mask.
  for (const bool reference : {false, true}) {
    SCOPED_TRACE(reference ? "reference drawing" : "cheaper drawing");
    vgl_set_reference_drawing(reference);
    start_cleared_frame(kWidth, kHeight);
    vglAllocateMaskID(VGL_MASK_KIND_SHAPE);
    // The recorder starts after vglClearFrame, so that call's own glClear is not counted; only
    // clears from defining and activating the mask are.
    GlRecorder recorder;
    define_band(VGL_MASK_SHAPE_1, 100.5f, 50.5f, 599.5f, 350.25f);
    vglSetActiveMasks(VGL_MASK_SHAPE_1_ID);
    // The reference drawing clears the stencil once before writing the mask. After vglClearFrame,
    // the cheaper one does not clear it at all.
    EXPECT_EQ(recorder.count("glClear"), reference ? 1u : 0u);
    const std::vector<GlCall> scissors = recorder.calls_named("glScissor");
    if (reference) {
      EXPECT_TRUE(scissors.empty());
      EXPECT_EQ(state().appearance.gl_scissor_test_enabled, 0);
    } else {
      ASSERT_EQ(scissors.size(), 1u);
      // Pixels 100.5..599.5 and 50.5..350.25, two more on each side, rounded outwards.
      EXPECT_EQ(scissors[0].number(0), 98.0);
      // The bottom edge: 50.5 − 2 = 48.5, rounded down to 48.
      EXPECT_EQ(scissors[0].number(1), 48.0);
      // glScissor takes a width and a height. Along x, 599.5 + 2 = 601.5 rounds up to 602, and 602
      // − 98 = 504. Along y, 350.25 + 2 = 352.25 rounds up to 353, and 353 − 48 = 305.
      EXPECT_EQ(scissors[0].number(2), 504.0);
      EXPECT_EQ(scissors[0].number(3), 305.0);
      EXPECT_EQ(state().appearance.gl_scissor_test_enabled, 1);
    }
    // Switching all masks off turns the scissor test back off under either drawing.
    vglSetActiveMasks(0);
    EXPECT_EQ(state().appearance.gl_scissor_test_enabled, 0);
    vgl_set_reference_drawing(false);
  }
  start_frame();  // colour and stencil cleared without vglClearFrame
  vglAllocateMaskID(VGL_MASK_KIND_SHAPE);
  GlRecorder recorder;
  define_band(VGL_MASK_SHAPE_1, 100.0f, 50.0f, 600.0f, 350.0f);
  // Here the cheaper drawing is in force, but the frame did not go through vglClearFrame, so it
  // clears once before writing the mask.
  EXPECT_EQ(recorder.count("glClear"), 1u);
}

// One vertex encloses no area, so the shape stays undefined. Every pixel lit afterwards shows that
// colour output was restored after the definition.
TEST_F(ClippingTest, MaskShapeWithoutAreaGivesColourWritesBack) {
  vglBegin(VGL_MASK_SHAPE_1);
  vglVertex2f(10.0f, 10.0f);
  vglEnd();
  EXPECT_EQ(state().clipping.mask_shapes[0].defined, 0);
  fill_screen();
  EXPECT_EQ(lit_count(), std::size_t{kWidth} * kHeight);
}

// The corners are transformed by the matrix in force at definition time: the x scale of 2 and the
// translation turn (0,0)-(50,50) into (300,100)-(400,150). The pop before activation shows that
// later matrix changes leave the box where it is.
TEST_F(ClippingTest, ClipBoxFollowsTheTransformationItWasDefinedIn) {
  vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX);
  vglPushMatrix();
  vglTranslatef(300.0f, 100.0f);
  vglScalef(2.0f, 1.0f);
  vglClipBox(1, 0, 0.0f, 0.0f, 50.0f, 50.0f);  // pixels (300,100)-(400,150)
  vglPopMatrix();
  vglSetActiveMasks(1);
  fill_screen();
  EXPECT_EQ(lit_frame_box(), (LitBox{300, 100, 399, 149}));
}

// Only boxes 1 and 2 and outside flags 0 and 1 are accepted, and a box needs nonzero width and
// height. Each refusal records VGL_ERR_CLIP_BOX with the box number and defines neither box.
TEST_F(ClippingTest, ClipBoxRefusals) {
  struct Refusal {
    const char* name;
    std::int32_t box;
    std::uint8_t outside;
    std::array<float, 4> corners;
  };
  const std::array<Refusal, 5> refusals = {{
      {"zero width", 1, 0, {10.0f, 10.0f, 10.0f, 50.0f}},
      {"zero height", 1, 0, {10.0f, 10.0f, 50.0f, 10.0f}},
      {"box 3", 3, 0, {10.0f, 10.0f, 50.0f, 50.0f}},
      {"box 0", 0, 0, {10.0f, 10.0f, 50.0f, 50.0f}},
      {"outside flag 2", 2, 2, {10.0f, 10.0f, 50.0f, 50.0f}},
  }};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    forget_errors();
    vglClipBox(r.box, r.outside, r.corners[0], r.corners[1], r.corners[2], r.corners[3]);
    EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_CLIP_BOX, r.box}}));
    EXPECT_EQ(state().clipping.clip_boxes[0].defined, 0);
    EXPECT_EQ(state().clipping.clip_boxes[1].defined, 0);
  }
}

// A box in effect keeps its definition. The second vglClipBox is dropped without any error, as the
// final count shows.
TEST_F(ClippingTest, ActiveBoxCannotBeRedefinedUntilSwitchedOff) {
  vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX);
  vglClipBox(1, 0, 100.0f, 100.0f, 200.0f, 200.0f);
  vglSetActiveMasks(1);
  vglClipBox(1, 0, 400.0f, 100.0f, 500.0f, 200.0f);  // ignored: the box is in effect
  fill_screen();
  EXPECT_TRUE(lit_at(150, 150));
  EXPECT_FALSE(lit_at(450, 150));

  vglSetActiveMasks(0);
  vglClipBox(1, 0, 400.0f, 100.0f, 500.0f, 200.0f);
  vglSetActiveMasks(1);
  // The colour is cleared so pixels lit by the first fill do not count for the second.
  clear_to(0.0f, 0.0f, 0.0f);
  fill_screen();
  EXPECT_FALSE(lit_at(150, 150));
  EXPECT_TRUE(lit_at(450, 150));
  EXPECT_EQ(errors().count, 0u);
}

TEST_F(ClippingTest, MasksAreRedefinedEveryFrame) {
  // A frame that ends with its box still active must not keep the next frame from
  // defining the box again.
  vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX);
  vglClipBox(1, 0, 100.0f, 100.0f, 200.0f, 200.0f);
  vglSetActiveMasks(1);

  // start_frame switches the stencil test off but keeps the active word. A later vglSetActiveMasks
  // with the same word must still apply the newly defined box.
  start_frame();
  fill_screen();
  EXPECT_EQ(lit_count(), std::size_t{kWidth} * kHeight) << "the reset switches the stencil test off";
  EXPECT_EQ(vglGetActiveMasks(), 1u) << "the active word survives the reset";

  clear_to(0.0f, 0.0f, 0.0f);
  // Allocation restarts each frame, so box 1 is free again even though it was never freed.
  EXPECT_EQ(vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX), 1u) << "allocations are per frame";
  vglClipBox(1, 0, 400.0f, 100.0f, 500.0f, 200.0f);
  vglSetActiveMasks(1);
  fill_screen();
  EXPECT_FALSE(lit_at(150, 150));
  EXPECT_TRUE(lit_at(450, 150));
}

// Each active bit with no definition behind it is reported on its own, highest bit first: 64 (a
// clip plane), then shape 1, then box 2. The bits that are defined still take effect.
TEST_F(ClippingTest, EnablingAnUndefinedMaskIsAnErrorButTheRestApplies) {
  vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX);
  vglClipBox(1, 0, 100.0f, 100.0f, 200.0f, 200.0f);
  vglSetActiveMasks(VGL_CLIP_BOX_1 | VGL_CLIP_BOX_2 | VGL_MASK_SHAPE_1_ID | 64u);
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_ACTIVE_MASKS, 64},
                                                        {VGL_ERR_ACTIVE_MASKS, VGL_MASK_SHAPE_1_ID},
                                                        {VGL_ERR_ACTIVE_MASKS, VGL_CLIP_BOX_2}}));
  fill_screen();
  EXPECT_TRUE(lit_at(150, 150));
  // (300,300) lies outside box 1, and box 1 alone limits the fill.
  EXPECT_FALSE(lit_at(300, 300));

  start_frame();
  forget_errors();
  vglSetActiveMasks(VGL_MASK_SHAPE_1_ID);  // nothing defined: the stencil test stays off
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_ACTIVE_MASKS, VGL_MASK_SHAPE_1_ID}}));
  fill_screen();
  EXPECT_EQ(lit_count(), std::size_t{kWidth} * kHeight);
}

// Bits up to 512 are mask identifiers. 1024 is reported, yet it is stored as given.
TEST_F(ClippingTest, ActiveWordBeyondTenBitsIsReportedAndKept) {
  vglSetActiveMasks(1024u);
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_ACTIVE_MASKS, 1024}}));
  EXPECT_EQ(vglGetActiveMasks(), 1024u);
}

// Running out of identifiers returns 0 without recording an error; only an unknown kind is an
// error. Boxes take bits 1 and 2, shapes bits 4 and 8, and the six planes bits 16 to 512.
TEST_F(ClippingTest, MaskIdentifierAllocation) {
  EXPECT_EQ(vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX), 1u);
  EXPECT_EQ(vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX), 2u);
  EXPECT_EQ(vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX), 0u);
  EXPECT_EQ(vglAllocateMaskID(VGL_MASK_KIND_SHAPE), 4u);
  EXPECT_EQ(vglAllocateMaskID(VGL_MASK_KIND_SHAPE), 8u);
  EXPECT_EQ(vglAllocateMaskID(VGL_MASK_KIND_SHAPE), 0u);
  std::vector<std::uint32_t> planes;
  for (int i = 0; i < 7; ++i) {
    planes.push_back(vglAllocateMaskID(VGL_MASK_KIND_CLIP_PLANE));
  }
  EXPECT_EQ(planes, (std::vector<std::uint32_t>{16, 32, 64, 128, 256, 512, 0}));
  EXPECT_EQ(errors().count, 0u);

  // Several identifiers can be freed in one word, here box 1 and plane 32.
  vglFreeMaskID(1u | 32u);
  EXPECT_EQ(vglAllocateMaskID(VGL_MASK_KIND_CLIP_PLANE), 32u) << "the lowest free plane";
  EXPECT_EQ(vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX), 1u);

  forget_errors();
  // Kinds 3 and −1 are unknown. Each returns 0 and records an error carrying 0.
  EXPECT_EQ(vglAllocateMaskID(3), 0u);
  EXPECT_EQ(vglAllocateMaskID(-1), 0u);
  EXPECT_EQ(error_list(),
            (std::vector<vgl_error_entry>{{VGL_ERR_ALLOCATE_MASK_ID, 0}, {VGL_ERR_ALLOCATE_MASK_ID, 0}}));
}

// Box 2 is allocated and defined but starts inactive, which is why freeing box 1 switches it on.
TEST_F(ClippingTest, FreeingMasksForgetsThemAndActivatesWhatIsStillAllocated) {
  vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX);
  vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX);
  vglClipBox(1, 0, 100.0f, 100.0f, 200.0f, 200.0f);
  vglClipBox(2, 0, 300.0f, 100.0f, 400.0f, 200.0f);
  vglSetActiveMasks(1);

  vglFreeMaskID(1);
  EXPECT_EQ(vglGetActiveMasks(), 2u) << "box 2 is still allocated and becomes active";
  EXPECT_EQ(state().clipping.clip_boxes[0].defined, 0);
  fill_screen();
  EXPECT_FALSE(lit_at(150, 150));
  EXPECT_TRUE(lit_at(350, 150));
  EXPECT_EQ(errors().count, 0u);

  // 1024 is no identifier, so the whole value 1026 is reported. Box 2 is freed all the same, which
  // leaves no mask allocated or active.
  vglFreeMaskID(1024u | 2u);
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_FREE_MASK_ID, 1026}}));
  EXPECT_EQ(vglGetActiveMasks(), 0u);
  EXPECT_EQ(state().clipping.allocated_ids, 0u);
}

TEST_F(ClippingTest, RebuildsTheStencilTestOnlyWhenSomethingChanged) {
  vglAllocateMaskID(VGL_MASK_KIND_CLIP_BOX);
  vglClipBox(1, 0, 100.0f, 100.0f, 200.0f, 200.0f);
  vglSetActiveMasks(1);
  // Only calls made after the first activation are recorded. Setting the same word again must not
  // rebuild the stencil function, and switching off twice must disable only once.
  GlRecorder recorder;
  vglSetActiveMasks(1);
  EXPECT_EQ(recorder.count("glStencilFunc"), 0u);
  vglSetActiveMasks(0);
  vglSetActiveMasks(0);
  EXPECT_EQ(recorder.count("glDisable"), 1u);
}

// The plane passes through the given point in direction `angle` (degrees), which is added to the
// current rotation. It keeps the half-plane to the right of that direction, and flip 1 keeps the
// left instead.
struct PlaneCase {
  const char* name;
  float rotation;  // applied about (400, 200) before the plane is defined
  float angle;
  std::uint8_t flip;
  std::array<bool, 6> lit;  // at kPlaneProbes
};

// Offsets (+-50, +-100) from (400, 200) in each quadrant, and two points close to the
// diagonal through it.
constexpr std::array<std::array<int, 2>, 6> kPlaneProbes = {
    {{450, 100}, {350, 100}, {350, 300}, {450, 300}, {460, 250}, {340, 150}}};

// Last case: 30 + 15 = 45°, the line y = x through (400,200). (460,250) is offset (60,50), where
// 50 < 60, so it is kept. (340,150) is offset (−60,−50), where −50 > −60, so it is cut.
constexpr std::array<PlaneCase, 6> kPlaneCases = {{
    {"direction +x keeps below", 0.0f, 0.0f, 0, {true, true, false, false, false, true}},
    {"flipped keeps above", 0.0f, 0.0f, 1, {false, false, true, true, true, false}},
    {"direction +y keeps the right", 0.0f, 90.0f, 0, {true, false, false, true, true, false}},
    {"rotated by 90, direction +x keeps the right", 90.0f, 0.0f, 0, {true, false, false, true, true, false}},
    {"rotated by 90, direction -x keeps the left", 90.0f, 180.0f, 0, {false, true, true, false, false, true}},
    {"rotated by 30, direction 15 runs at 45 degrees",
     30.0f,
     15.0f,
     0,
     {true, true, false, false, true, false}},
}};

TEST_F(ClippingTest, ClipPlanesKeepTheRightHalfPlane) {
  for (const PlaneCase& c : kPlaneCases) {
    SCOPED_TRACE(c.name);
    start_frame();
    // Each case starts a new frame, so the first plane allocated is always bit 16.
    ASSERT_EQ(vglAllocateMaskID(VGL_MASK_KIND_CLIP_PLANE), 16u);
    vglPushMatrix();
    vglTranslatef(400.0f, 200.0f);
    vglRotatef(c.rotation);
    vglClipPlane(16, 0.0f, 0.0f, c.angle, c.flip);
    vglPopMatrix();
    fill_screen();
    EXPECT_EQ(lit_count(), std::size_t{kWidth} * kHeight) << "a plane only acts once activated";
    vglSetActiveMasks(16);
    clear_to(0.0f, 0.0f, 0.0f);
    fill_screen();
    for (std::size_t i = 0; i < kPlaneProbes.size(); ++i) {
      EXPECT_EQ(lit_at(kPlaneProbes[i][0], kPlaneProbes[i][1]), c.lit[i]) << "probe " << i;
    }
    EXPECT_EQ(errors().count, 0u);
  }
}

// Plane 32 is defined here without being allocated first, and no error results.
TEST_F(ClippingTest, ClipPlaneInUseKeepsItsDefinition) {
  vglClipPlane(32, 0.0f, 200.0f, 0.0f, 0);  // keeps below y = 200
  vglSetActiveMasks(32);
  vglClipPlane(32, 0.0f, 200.0f, 0.0f, 1);  // ignored while enabled
  fill_screen();
  EXPECT_TRUE(lit_at(100, 100));
  EXPECT_FALSE(lit_at(100, 300));

  vglSetActiveMasks(0);
  vglClipPlane(32, 0.0f, 200.0f, 0.0f, 1);
  vglSetActiveMasks(32);
  clear_to(0.0f, 0.0f, 0.0f);
  fill_screen();
  EXPECT_FALSE(lit_at(100, 100));
  EXPECT_TRUE(lit_at(100, 300));

  start_frame();
  fill_screen();
  // The active word survives the reset, but every plane is disabled until its next definition and
  // activation.
  EXPECT_TRUE(lit_at(100, 100)) << "the reset disables every plane";
  EXPECT_TRUE(lit_at(100, 300));

  // The next frame defines the plane again and activates the same word as before.
  clear_to(0.0f, 0.0f, 0.0f);
  vglClipPlane(32, 0.0f, 200.0f, 0.0f, 0);
  vglSetActiveMasks(32);
  fill_screen();
  EXPECT_TRUE(lit_at(100, 100));
  EXPECT_FALSE(lit_at(100, 300));
  EXPECT_EQ(errors().count, 0u);
}

// Only a single plane bit from 16 to 512 is accepted. 48 names two planes, and 0, 1, 8 and 1024
// name no plane, so each records VGL_ERR_CLIP_PLANE with its value.
TEST_F(ClippingTest, ClipPlaneRefusesOtherIdentifiers) {
  for (std::uint32_t id : {0u, 1u, 8u, 48u, 1024u}) {
    vglClipPlane(id, 0.0f, 0.0f, 0.0f, 0);
  }
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_CLIP_PLANE, 0},
                                                        {VGL_ERR_CLIP_PLANE, 1},
                                                        {VGL_ERR_CLIP_PLANE, 8},
                                                        {VGL_ERR_CLIP_PLANE, 48},
                                                        {VGL_ERR_CLIP_PLANE, 1024}}));
}

// A scissor starts at the current transformed origin, so the first one covers (100,100)-(300,200).
// The second is cut to the part inside the first.
TEST_F(ClippingTest, NestedScissorsNeverExceedTheirParent) {
  vglPushMatrix();
  vglTranslatef(100.0f, 100.0f);
  vglBeginScissor(200.0f, 100.0f);  // (100,100) 200 x 100
  vglTranslatef(150.0f, 50.0f);
  vglBeginScissor(300.0f, 300.0f);  // would reach (550, 450): limited to (250,150)-(300,200)
  // Popping the matrix leaves the scissors in force where they are.
  vglPopMatrix();
  fill_screen();
  EXPECT_EQ(lit_frame_box(), (LitBox{250, 150, 299, 199}));

  // Ending the inner scissor restores the outer one exactly. LitBox maxima are inclusive, hence
  // 299 and 199.
  vglEndScissor();
  clear_to(0.0f, 0.0f, 0.0f);
  fill_screen();
  EXPECT_EQ(lit_frame_box(), (LitBox{100, 100, 299, 199}));

  vglEndScissor();
  clear_to(0.0f, 0.0f, 0.0f);
  fill_screen();
  EXPECT_EQ(lit_count(), std::size_t{kWidth} * kHeight);
  EXPECT_EQ(errors().count, 0u);
}

// The parent covers (0,0)-(100,100) and the child (300,0)-(400,100); they share no pixel, so
// nothing is drawn.
TEST_F(ClippingTest, DisjointNestedScissorIsEmpty) {
  vglBeginScissor(100.0f, 100.0f);
  vglTranslatef(300.0f, 0.0f);
  vglBeginScissor(100.0f, 100.0f);
  fill_screen();
  EXPECT_EQ(lit_count(), 0u);
}

// A quarter turn carries the scissor's width and height with the axes. At 90°, width 100 along +y
// and height 50 along −x give x 250..300 and y 200..300.
struct RotatedScissorCase {
  float rotation;
  LitBox expected;  // for a 100 x 50 scissor spanned from (300, 200)
};

TEST_F(ClippingTest, ScissorFollowsQuarterTurns) {
  const std::array<RotatedScissorCase, 4> cases = {{
      {0.0f, {300, 200, 399, 249}},
      {90.0f, {250, 200, 299, 299}},
      {180.0f, {200, 150, 299, 199}},
      {270.0f, {300, 100, 349, 199}},
  }};
  for (const RotatedScissorCase& c : cases) {
    SCOPED_TRACE(c.rotation);
    start_frame();
    vglPushMatrix();
    vglTranslatef(300.0f, 200.0f);
    vglRotatef(c.rotation);
    vglBeginScissor(100.0f, 50.0f);
    vglPopMatrix();
    fill_screen();
    EXPECT_EQ(lit_frame_box(), c.expected);
    vglEndScissor();
  }
}

// Exactly VGL_SCISSOR_STACK_DEPTH scissors nest without error. One more is refused with an error
// carrying 16.
TEST_F(ClippingTest, ScissorStackLimits) {
  for (int i = 0; i < VGL_SCISSOR_STACK_DEPTH; ++i) {
    vglBeginScissor(500.0f, 300.0f);
  }
  EXPECT_EQ(errors().count, 0u);
  vglBeginScissor(500.0f, 300.0f);
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_BEGIN_SCISSOR, 16}}));
  for (int i = 0; i < VGL_SCISSOR_STACK_DEPTH; ++i) {
    vglEndScissor();
  }
  forget_errors();
  // Ending with nothing left on the stack records an error carrying 0. The full fill that follows
  // shows the refused begin pushed nothing.
  vglEndScissor();
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_END_SCISSOR, 0}}));
  fill_screen();
  EXPECT_EQ(lit_count(), std::size_t{kWidth} * kHeight);
}

// Points are taken in the current transformed coordinates, rounded to whole pixels, and edges
// count as inside. So 200.4 rounds onto the edge 200, while 200.6 rounds to 201 and falls outside;
// −0.4 rounds to 0, while −0.6 rounds to −1.
TEST_F(ClippingTest, PointInsideScissorsIncludesTheEdges) {
  EXPECT_EQ(vglPointIsInsideScissors(-50.0f, 900.0f), 1) << "no scissor: everywhere";
  vglTranslatef(100.0f, 50.0f);
  vglBeginScissor(200.0f, 100.0f);  // pixels x 100..300, y 50..150
  struct Probe {
    float x;
    float y;
    bool inside;
  };
  const std::array<Probe, 7> probes = {{
      {0.0f, 0.0f, true},
      {200.0f, 100.0f, true},
      {200.4f, 100.4f, true},  // rounds onto the edge
      {200.6f, 50.0f, false},
      {-0.6f, 50.0f, false},
      {-0.4f, 50.0f, true},
      {100.0f, 100.6f, false},
  }};
  for (const Probe& p : probes) {
    EXPECT_EQ(vglPointIsInsideScissors(p.x, p.y), p.inside ? 1 : 0) << p.x << ", " << p.y;
  }
}

}  // namespace
}  // namespace harrow::testing
