// Primitive assembly: fills, modes and their errors, buffer limits, textured vertices, the
// vertex-array submitters, static sequences and mask shapes.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "drawing_fixture.h"

namespace harrow::testing {
namespace {

using PrimitivesTest = DrawingTest;

// Sends the four corners counter-clockwise from (x0, y0), so the mode alone decides what the
// library makes of them: a fill, an outline or a stencil shape. With x0 = y0 = 100 and side 100, a
// fill covers pixels 100..199 on both axes.
void square(std::int32_t mode, float x0, float y0, float side) {
  vglBegin(mode);
  vglVertex2f(x0, y0);
  vglVertex2f(x0 + side, y0);
  vglVertex2f(x0 + side, y0 + side);
  vglVertex2f(x0, y0 + side);
  vglEnd();
}

TEST_F(PrimitivesTest, FilledPolygonTakesColourTransparencyAndSmoothEdge) {
  struct Case {
    const char* name;
    std::int32_t transparency;
    bool smooth;
    std::uint8_t inside_red;
    bool outline;
  };
  // The inside red equals the transparency because red at alpha t over black gives t, e.g. 128 /
  // 255 × 255 = 128. An outline appears only when smoothing is on and transparency is 255, so the
  // fourth case, smooth at 200, draws none.
  constexpr std::array<Case, 4> cases = {{
      {"opaque", 255, false, 255, false},
      {"transparency 128 over black", 128, false, 128, false},
      {"smooth at full opacity", 255, true, 255, true},
      {"no smooth edge below full opacity", 200, true, 200, false},
  }};
  // Kept before the loop so that the final checks can prove the outline pass put this same table
  // back.
  const vgl_line_width* widths = state().resources.line_widths;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the reset state and a black surface, so the previous case's colour,
    // transparency and pixels cannot affect this one.
    vglReset();
    clear_to(0.0f, 0.0f, 0.0f);
    vglIndexColori(kRed);
    vglTransparency8(c.transparency);
    if (c.smooth) {
      vglEnable(VGL_POLYGON_SMOOTH);
    }
    // Made after the state changes, so it records only the square's GL calls.
    GlRecorder recorder;
    square(VGL_POLYGON, 100.0f, 100.0f, 100.0f);  // covers pixels 100..199
    // The fill is always a single triangle-fan draw; the smooth outline, when drawn, is a separate
    // GL_LINES draw.
    EXPECT_EQ(draws(recorder, GL_TRIANGLE_FAN).size(), 1u);
    EXPECT_EQ(draws(recorder, GL_LINES).size(), c.outline ? 1u : 0u);
    const Rgba inside = read_pixel(150, 150);
    EXPECT_NEAR(inside.r, c.inside_red, 1);
    EXPECT_EQ(inside.g, 0);
    // The pixel left of the edge is half a pixel from it: only the outline reaches it.
    EXPECT_EQ(read_pixel(99, 150).r > 0, c.outline);
    // Four pixels outside the edge, beyond even the outline's reach, so it stays dark in every
    // case.
    EXPECT_TRUE(dark(read_pixel(96, 150)));
  }
  // The outline pass gives back the line state it borrowed.
  EXPECT_EQ(state().appearance.line_width_index, 7);
  // The table pointer is also unchanged, not merely the index.
  EXPECT_EQ(state().resources.line_widths, widths);
  // Smoothing is switched on only inside the loop and cleared only by the reset at the start of
  // each case, so the last case leaves it on.
  EXPECT_EQ(state().appearance.polygon_smooth, 1);
  EXPECT_EQ(errors().count, 0u);
}

// Each bad mode is refused by vglBegin with the mode in the error entry. No primitive opens, so
// both vertices report VGL_ERR_VERTEX and vglEnd adds nothing, giving exactly three entries and no
// draw. The errors are cleared on each pass, so each list holds only that mode's entries.
TEST_F(PrimitivesTest, InvalidModesLeaveNoPrimitiveOpen) {
  for (std::int32_t mode : {0, 6, 9, -1, 257}) {
    SCOPED_TRACE(mode);
    forget_errors();
    GlRecorder recorder;
    vglBegin(mode);
    vglVertex2f(10.0f, 10.0f);
    vglVertex2f(20.0f, 20.0f);
    vglEnd();
    EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{
                                {VGL_ERR_BEGIN, mode}, {VGL_ERR_VERTEX, 0}, {VGL_ERR_VERTEX, 0}}));
    EXPECT_EQ(recorder.count("glDrawArrays"), 0u);
  }
}

TEST_F(PrimitivesTest, TheVertexBufferHolds4096Vertices) {
  vglSetRenderMode(VGL_RENDER_RAW);  // raw strips are drawn straight from the vertex buffer
  for (std::int32_t mode : {VGL_LINE_STRIP, VGL_POLYGON}) {
    SCOPED_TRACE(mode);
    forget_errors();
    GlRecorder recorder;
    vglBegin(mode);
    // The loop runs capacity + 1 times (i from 0 through VGL_VERTEX_CAPACITY), so exactly one
    // vertex overflows.
    for (int i = 0; i <= VGL_VERTEX_CAPACITY; ++i) {
      vglVertex2f(static_cast<float>(i % 700), static_cast<float>(i % 3));
    }
    vglEnd();
    // The overflowing vertex is the only error; it does not cancel the primitive.
    EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_VERTEX, 0}}));
    const std::vector<GlCall> drawn = recorder.calls_named("glDrawArrays");
    ASSERT_EQ(drawn.size(), 1u);
    // Argument 2 of glDrawArrays is the count. It equals the capacity, so the buffered vertices
    // are drawn and the extra vertex is dropped.
    EXPECT_EQ(drawn[0].number(2), VGL_VERTEX_CAPACITY);
  }
}

TEST_F(PrimitivesTest, FewerThanTwoVerticesDrawNothingButClose) {
  for (std::int32_t mode : {VGL_LINES, VGL_LINE_STRIP, VGL_LINE_LOOP, VGL_POLYGON, VGL_TRIANGLE_STRIP}) {
    SCOPED_TRACE(mode);
    forget_errors();
    GlRecorder recorder;
    vglBegin(mode);
    vglVertex2f(50.0f, 50.0f);
    vglEnd();
    // This vertex comes after vglEnd. Its error proves that vglEnd closed the primitive even
    // though nothing was drawn.
    vglVertex2f(60.0f, 60.0f);
    EXPECT_EQ(recorder.count("glDrawArrays"), 0u);
    // The single vertex inside the primitive raises no error; only the vertex after vglEnd does.
    EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_VERTEX, 0}}));
  }
}

// Adds a one-entry texture table: a 64 × 64 GL texture, split blue and yellow, that the library
// reads through state().resources.
class TexturedTest : public PrimitivesTest {
 protected:
  void SetUp() override {
    PrimitivesTest::SetUp();
    // If the base fixture failed, no texture is created and no table is installed.
    if (HasFatalFailure()) {
      return;
    }
    textures_[0] = make_texture(kSide, 5);
    // The library holds a pointer into textures_, so a test can change an entry in place, as the
    // alpha-only test does with kind.
    state().resources.textures = textures_.data();
    state().resources.texture_count = textures_.size();
    // The reset runs only after the table is in place.
    vglReset();
  }

  void TearDown() override {
    // Deletes the one GL name made in SetUp before the base fixture's teardown.
    vgl_gl_system.DeleteTextures(1, &textures_[0].gl_name);
    PrimitivesTest::TearDown();
  }

  // 64 x 64 RGB: blue on the left half, yellow on the right.
  static constexpr int kSide = 64;
  // Builds the pixels row by row, 3 bytes each: columns below side / 2 are (0, 0, 255), the rest
  // (255, 255, 0). Nearest filtering keeps the boundary between the halves sharp. An unpack
  // alignment of 1 lets rows of side × 3 bytes be read unpadded for any side. The entry records
  // the given kind, its size, and loaded = 1 and stretched = 1.
  static vgl_texture make_texture(int side, std::uint8_t kind) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side * side * 3));
    for (int row = 0; row < side; ++row) {
      for (int column = 0; column < side; ++column) {
        std::uint8_t* p = &pixels[static_cast<std::size_t>((row * side + column) * 3)];
        const bool left = column < side / 2;
        p[0] = left ? 0 : 255;
        p[1] = left ? 0 : 255;
        p[2] = left ? 255 : 0;
      }
    }
    vgl_texture entry{};
    vgl_gl_system.GenTextures(1, &entry.gl_name);
    vgl_gl_system.BindTexture(GL_TEXTURE_2D, entry.gl_name);
    vgl_gl_system.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    vgl_gl_system.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    vgl_gl_system.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    vgl_gl_system.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE,
                             pixels.data());
    vgl_gl_system.BindTexture(GL_TEXTURE_2D, 0);
    entry.loaded = 1;
    entry.kind = kind;
    entry.width = static_cast<std::uint32_t>(side);
    entry.height = static_cast<std::uint32_t>(side);
    entry.stretched = 1;
    return entry;
  }

  // The whole image once across the square (100, 100) - (200, 200).
  void map_over_square() {
    state().textures.mapping = {1.0f, 1.0f, 0.0f, 0.0f, 100.0f, 100.0f, 100.0f, 100.0f};
  }

  // A single entry, so only texture index 0 is valid for vglBindTexture in these tests.
  std::array<vgl_texture, 1> textures_{};
};

// The loose thresholds accept any clearly blue or clearly yellow pixel rather than exact values.
bool blue(Rgba c) { return c.b > 200 && c.r < 50 && c.g < 50; }
bool yellow(Rgba c) { return c.r > 200 && c.g > 200 && c.b < 50; }

TEST_F(TexturedTest, FilledShapesTakeAutomaticOrExplicitTextureCoordinates) {
  vglBindTexture(VGL_TEXTURE, 0);
  vglEnable(VGL_TEXTURE);
  map_over_square();
  square(VGL_POLYGON, 100.0f, 100.0f, 100.0f);
  // Pixel x 120 lies 20 / 100 = 0.2 of the way across the square, inside the blue half; pixel x
  // 180 lies at 0.8, inside the yellow half.
  EXPECT_TRUE(blue(read_pixel(120, 150))) << read_pixel(120, 150);
  EXPECT_TRUE(yellow(read_pixel(180, 150))) << read_pixel(180, 150);

  // Explicit coordinates are scaled by repeat + offset: 2 x (0 .. 0.25) stays in the blue half.
  state().textures.mapping.repeat_x = 2.0f;
  state().textures.mapping.repeat_y = 2.0f;
  vglBegin(VGL_POLYGON);
  vglTexVertex4f(300.0f, 100.0f, 0.0f, 0.0f);
  vglTexVertex4f(400.0f, 100.0f, 0.24f, 0.0f);
  vglTexVertex4f(400.0f, 200.0f, 0.24f, 0.24f);
  vglTexVertex4f(300.0f, 200.0f, 0.0f, 0.24f);
  vglEnd();
  // This corner pixel samples about 0.24 × 2 = 0.48, the farthest coordinate used, which is still
  // left of the 0.5 boundary.
  EXPECT_TRUE(blue(read_pixel(390, 190))) << read_pixel(390, 190);

  // A plain fill afterwards: no texture, no texture-coordinate array.
  vglDisable(VGL_TEXTURE);
  vglIndexColori(kGreen);
  GlRecorder recorder;
  square(VGL_POLYGON, 500.0f, 100.0f, 50.0f);
  EXPECT_EQ(read_pixel(520, 120), (Rgba{0, 255, 0, 255}));
  // The plain fill turns the texture-coordinate array off, once; nothing else changes client
  // state.
  EXPECT_EQ(recorder.count("glDisableClientState"), 1u);
  EXPECT_EQ(errors().count, 0u);
}

TEST_F(TexturedTest, AlphaOnlyTextureWithoutModulationDropsPrimitives) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    bool modulate;
    bool drawn;
  };
  // Going by the case names, kind 7 is alpha-only and kind 6 is RGBA. Only alpha-only without
  // modulation suppresses drawing.
  constexpr std::array<Case, 3> cases = {{
      {"alpha-only, not modulated", 7, false, false},
      {"alpha-only, modulated", 7, true, true},
      {"RGBA, not modulated", 6, false, true},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Changes the entry the library reads through its table pointer.
    textures_[0].kind = c.kind;
    vglBindTexture(VGL_TEXTURE, 0);
    vglEnable(VGL_TEXTURE);
    if (c.modulate) {
      vglEnable(VGL_TEXTURE_MODULATE);
    }
    forget_errors();
    GlRecorder recorder;
    square(VGL_POLYGON, 10.0f, 10.0f, 20.0f);
    square(VGL_LINE_LOOP, 10.0f, 10.0f, 20.0f);
    vglBegin(VGL_TRIANGLE_STRIP);
    vglTexVertex4f(0.0f, 0.0f, 0.0f, 0.0f);
    vglTexVertex4f(5.0f, 0.0f, 1.0f, 0.0f);
    vglTexVertex4f(0.0f, 5.0f, 0.0f, 1.0f);
    vglEnd();
    // Across the polygon, the line loop and the textured strip, either every draw happens or none
    // does.
    EXPECT_EQ(recorder.count("glDrawArrays") > 0, c.drawn);
    EXPECT_EQ(errors().count, 0u);
    // A suppressed primitive still raises no error and still closes the primitive.
    EXPECT_EQ(state().vertices.current_primitive, 0);
    // Clears texturing and modulation so that the next case enables only what it needs.
    vglReset();
  }
}

TEST_F(TexturedTest, TextureCoordinateBuffersAndTheirLimits) {
  vglTexCoord2f(1.0f, 1.0f);  // no fill open: ignored
  vglBegin(VGL_LINE_STRIP);
  vglTexCoord2f(1.0f, 1.0f);
  vglEnd();
  // Coordinates outside a fill are not buffered, whether no primitive is open or a line strip is.
  EXPECT_EQ(state().vertices.texcoord_count, 0);

  vglBegin(VGL_POLYGON);
  for (int i = 0; i < VGL_VERTEX_CAPACITY; ++i) {
    vglTexCoord2f(static_cast<float>(i), 0.0f);
  }
  // Exactly capacity coordinates fit without a restart.
  EXPECT_EQ(state().vertices.texcoord_count, VGL_VERTEX_CAPACITY);
  vglTexCoord2f(-1.0f, -1.0f);  // restarts the buffer and is dropped
  EXPECT_EQ(state().vertices.texcoord_count, 0);
  vglEnd();

  // Textured vertices need an open fill and VGL_TEXTURE.
  forget_errors();
  vglTexVertex4f(0.0f, 0.0f, 0.0f, 0.0f);
  vglBegin(VGL_POLYGON);
  vglTexVertex4f(0.0f, 0.0f, 0.0f, 0.0f);
  vglEnd();
  // The first textured vertex has no open fill; the second has a fill but VGL_TEXTURE is off. Each
  // gives one error.
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_TEX_VERTEX, 0}, {VGL_ERR_TEX_VERTEX, 0}}));

  vglBindTexture(VGL_TEXTURE, 0);
  vglEnable(VGL_TEXTURE);
  state().textures.mapping.repeat_x = 2.0f;
  state().textures.mapping.offset_x = 0.5f;
  state().textures.mapping.repeat_y = 1.0f;
  forget_errors();
  vglBegin(VGL_TRIANGLE_STRIP);
  vglTexVertex4f(10.0f, 20.0f, 0.5f, 0.25f);
  // The stored s is scaled by repeat_x + offset_x: 0.5 × (2.0 + 0.5) = 1.25. With repeat_y at 1, t
  // stays 0.25.
  EXPECT_EQ(state().vertices.texcoords[0].x, 0.5f * 2.5f);
  EXPECT_EQ(state().vertices.texcoords[0].y, 0.25f);
  // Together with the first vertex this makes capacity + 1 textured vertices, so exactly one
  // overflow error is expected.
  for (int i = 1; i <= VGL_VERTEX_CAPACITY; ++i) {
    vglTexVertex4f(static_cast<float>(i % 100), 0.0f, 0.0f, 0.0f);
  }
  vglEnd();
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_TEX_VERTEX, 0}}));
}

TEST_F(PrimitivesTest, VertexPointerAndClientArrayChangeOnlyWhenNeeded) {
  vglIndexColori(kWhite);  // opaque: one pass per band (translucent bands take three)
  GlRecorder recorder;
  primitive(VGL_LINE_STRIP, {{10, 10}, {50, 10}});  // drawn from the segment buffer
  square(VGL_POLYGON, 10.0f, 20.0f, 10.0f);         // from the vertex buffer
  square(VGL_POLYGON, 30.0f, 20.0f, 10.0f);
  primitive(VGL_LINE_STRIP, {{10, 40}, {50, 40}});
  // Each line's band is filled: its triangles and its lines come from the one segment buffer.
  EXPECT_EQ(recorder.count("glDrawArrays"), 6u);
  // The pointer is set only when the source buffer changes: segment buffer, then vertex buffer
  // (the second polygon reuses it), then the segment buffer again, giving three calls.
  EXPECT_EQ(recorder.count("glVertexPointer"), 3u);
  EXPECT_EQ(recorder.count("glDisableClientState"), 1u) << "the frame starts with texture coordinates on";
  EXPECT_EQ(recorder.count("glEnableClientState"), 0u);
}

TEST_F(PrimitivesTest, StaticSequenceRecordsImmediateModeAndReplays) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In each box the third value is below the first, the fourth is below the second, or a NaN
  // appears. Each is refused with 0 and no GL call.
  for (const std::array<float, 4>& box :
       {std::array<float, 4>{10, 10, 5, 20}, std::array<float, 4>{0, 10, 5, 5},
        std::array<float, 4>{0, 0, nan, 5}}) {
    GlRecorder recorder;
    EXPECT_EQ(vglBeginStaticSequence(0.0f, 0.0f, box[0], box[1], box[2], box[3]), 0u);
    EXPECT_TRUE(recorder.calls().empty());
  }

  vglIndexColori(kRed);
  GlRecorder recorder;
  // A valid box opens a list. While it is open, another begin returns 0.
  const std::uint32_t list = vglBeginStaticSequence(1.0f, 2.0f, 0.0f, 0.0f, 100.0f, 100.0f);
  ASSERT_NE(list, 0u);
  EXPECT_EQ(vglBeginStaticSequence(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f), 0u) << "lists do not nest";
  square(VGL_POLYGON, 100.0f, 100.0f, 50.0f);
  primitive(VGL_LINE_STRIP, {{300, 300}, {400, 300}});
  vglEndStaticSequence();
  // During compilation nothing is drawn from arrays: the geometry is recorded as immediate-mode
  // glBegin/glEnd blocks instead.
  EXPECT_EQ(recorder.count("glDrawArrays"), 0u);
  EXPECT_EQ(recorder.count("glVertexPointer"), 0u);
  // The line's band is wide enough to be filled: its triangles come before its lines.
  ASSERT_EQ(recorder.count("glBegin"), 3u);
  EXPECT_EQ(recorder.calls_named("glBegin")[0].number(0), GL_TRIANGLE_FAN);
  EXPECT_EQ(recorder.calls_named("glBegin")[1].number(0), GL_TRIANGLES);
  EXPECT_EQ(recorder.calls_named("glBegin")[2].number(0), GL_LINES);
  EXPECT_EQ(recorder.count("glLineWidth"), 1u);
  EXPECT_GE(recorder.count("glColor4f"), 1u) << "the list carries its own colour";
  EXPECT_TRUE(dark(read_pixel(120, 120))) << "compiling draws nothing";
  // The width went into the list only: GL must still be told.
  recorder.clear();
  primitive(VGL_LINE_STRIP, {{300, 300}, {400, 300}});
  // The live line must send glLineWidth again, because the width sent during compilation went into
  // the list and not to GL's current state.
  EXPECT_EQ(recorder.count("glLineWidth"), 1u);

  vglIndexColori(kGreen);
  vglCallStaticSequence(list);
  // Green was selected before the replay, yet the pixel is red: the list replays the colour it
  // recorded.
  EXPECT_EQ(read_pixel(120, 120), (Rgba{255, 0, 0, 255}));
  recorder.clear();
  primitive(VGL_LINE_STRIP, {{300, 300}, {400, 300}});
  EXPECT_EQ(recorder.count("glLineWidth"), 1u) << "the replay may have changed the GL line width";
  EXPECT_EQ(vgl_gl_system.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The test deletes the list itself.
  vgl_gl_system.DeleteLists(list, 1);
}

// Reads one stencil byte. A pack alignment of 1 makes GL write exactly that one byte into value.
GLubyte stencil_at(int x, int y) {
  GLubyte value = 0;
  vgl_gl_system.PixelStorei(GL_PACK_ALIGNMENT, 1);
  vgl_gl_system.ReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
  return value;
}

TEST_F(PrimitivesTest, MaskShapesWriteOnlyTheirStencilBit) {
  vglIndexColori(kWhite);
  square(VGL_MASK_SHAPE_1, 100.0f, 100.0f, 100.0f);
  square(VGL_MASK_SHAPE_2, 150.0f, 150.0f, 100.0f);
  // Shape 1 (100..199) sets bit 1 and shape 2 (150..249) sets bit 2. So 120 gets 1, the overlap at
  // 175 gets 1 | 2 = 3, 220 gets 2, and 50 gets neither.
  EXPECT_EQ(stencil_at(120, 120), 1);
  EXPECT_EQ(stencil_at(175, 175), 3);
  EXPECT_EQ(stencil_at(220, 220), 2);
  EXPECT_EQ(stencil_at(50, 50), 0);
  EXPECT_TRUE(dark(read_pixel(120, 120))) << "mask shapes do not draw colour";
  EXPECT_EQ(state().clipping.mask_shapes[0].defined, 1);
  EXPECT_EQ(state().clipping.mask_shapes[1].defined, 1);

  // An empty mask shape, then a fill: colour writes are back on and the stencil is kept.
  vglBegin(VGL_MASK_SHAPE_1);
  vglEnd();
  square(VGL_POLYGON, 300.0f, 100.0f, 50.0f);
  EXPECT_EQ(read_pixel(320, 120), (Rgba{255, 255, 255, 255}));
  // The empty shape wrote nothing here, and the fill itself leaves the stencil untouched.
  EXPECT_EQ(stencil_at(320, 120), 0);
  EXPECT_EQ(errors().count, 0u);
}

}  // namespace
}  // namespace harrow::testing
