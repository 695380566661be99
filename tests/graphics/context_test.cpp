// Context initialisation, per-frame reset, render mode, resource tables and the error list.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gl/gl_table.h"
#include "harrow/testing/gl_fixture.h"
#include "harrow/testing/gl_recorder.h"
#include "vgl/vgl.h"

namespace harrow::testing {
namespace {

using ContextTest = VglTest;

struct InitCase {
  const char* name;
  bool with_buffer;
  std::uint32_t buffer_width;
  std::uint32_t buffer_height;
  bool accepted;
};

constexpr std::array<InitCase, 9> kInitCases = {{
    {"no buffer, sizes 0", false, 0, 0, true},
    {"no buffer, width 64", false, 64, 0, false},
    {"no buffer, height 64", false, 0, 64, false},
    {"buffer 64 x 1024", true, 64, 1024, true},
    {"buffer 1024 x 1024", true, 1024, 1024, true},
    {"buffer width 96 not a power of two", true, 96, 64, false},
    {"buffer width 2048 too large", true, 2048, 64, false},
    {"buffer width 32 too small", true, 32, 64, false},
    {"buffer with sizes 0", true, 0, 0, false},
}};

// Each case builds fresh parameters and a fresh record, so no case sees state left by the one
// before it.
TEST_F(ContextTest, InitChecksTheTextureBufferSizes) {
  // The buffer is sized for the largest accepted case, 1024 x 1024 texels of 4 bytes, and filled
  // with 0xAB so that any byte init zeroes shows up.
  std::vector<std::uint8_t> buffer(1024 * 1024 * 4, 0xAB);
  for (const InitCase& c : kInitCases) {
    SCOPED_TRACE(c.name);
    vgl_init_parameters p = default_parameters(surface_size());
    p.texture_buffer = c.with_buffer ? buffer.data() : nullptr;
    p.texture_buffer_width = c.buffer_width;
    p.texture_buffer_height = c.buffer_height;
    auto fresh = std::make_unique<vgl_statemachine>();
    // Filling the fresh record with 0x5A makes every write visible: after a refused init,
    // errors.count must still read 0x5A5A5A5A.
    std::memset(static_cast<void*>(fresh.get()), 0x5A, sizeof(vgl_statemachine));
    // Clearing the global before each call proves that an accepted init sets it and a refused one
    // leaves it null.
    glob_pr_vglStatemachine = nullptr;
    EXPECT_EQ(vglInit(fresh.get(), &p), c.accepted ? 1 : 0);
    if (c.accepted) {
      EXPECT_EQ(glob_pr_vglStatemachine, fresh.get());
      EXPECT_EQ(fresh->errors.count, 0u);
    } else {
      EXPECT_EQ(glob_pr_vglStatemachine, nullptr);
      EXPECT_EQ(fresh->errors.count, 0x5A5A5A5Au) << "a rejected init writes nothing";
    }
    if (c.accepted && c.with_buffer) {
      // Four bytes per texel: for 64 x 1024 this is 262144, so buffer[262143] is the last byte
      // init must have zeroed. Only the first and last bytes are checked.
      const std::size_t used = std::size_t{c.buffer_width} * c.buffer_height * 4;
      EXPECT_EQ(buffer[0], 0);
      EXPECT_EQ(buffer[used - 1], 0);
      // The buffer is refilled so the next accepted case can again tell zeroed bytes from
      // untouched ones.
      std::fill(buffer.begin(), buffer.end(), 0xAB);
    }
  }
  // Each fresh record is destroyed at the end of its iteration, so the global is pointed back at
  // the fixture's record for the rest of the test.
  glob_pr_vglStatemachine = statemachine_.get();
}

// A null record, null parameters, a zero screen width and a zero screen height are each refused
// with 0, and none of them sets the global.
TEST_F(ContextTest, InitRejectsMissingRecordAndScreenSize) {
  vgl_init_parameters p = default_parameters(surface_size());
  glob_pr_vglStatemachine = nullptr;
  EXPECT_EQ(vglInit(nullptr, &p), 0);
  EXPECT_EQ(vglInit(statemachine_.get(), nullptr), 0);
  p.screen_width = 0;
  EXPECT_EQ(vglInit(statemachine_.get(), &p), 0);
  // The parameters are rebuilt so the next call differs from the defaults only in its zero height.
  p = default_parameters(surface_size());
  p.screen_height = 0;
  EXPECT_EQ(vglInit(statemachine_.get(), &p), 0);
  EXPECT_EQ(glob_pr_vglStatemachine, nullptr);
}

// Initialisation talks to GL in a fixed order: the array pointers and the stencil clear
// before the projection, and the projection before the frame defaults.
TEST_F(ContextTest, InitSetsUpGlInItsOrder) {
  // The recorder collects, by name and in call order, the GL calls vglInit makes after this point.
  GlRecorder gl;
  const vgl_init_parameters p = default_parameters(surface_size());
  ASSERT_EQ(vglInit(statemachine_.get(), &p), 1);
  const std::vector<std::string> names = gl.names();
  // position returns the index of the first call with that name at or after from, or names.size()
  // if there is none.
  auto position = [&names](const std::string& name, std::size_t from = 0) {
    const auto it = std::find(names.begin() + static_cast<std::ptrdiff_t>(from), names.end(), name);
    return static_cast<std::size_t>(it - names.begin());
  };
  const std::size_t vertex_pointer = position("glVertexPointer");
  const std::size_t stencil_clear = position("glClear");
  const std::size_t projection = position("glMatrixMode");
  const std::size_t viewport = position("glViewport");
  const std::size_t blend = position("glBlendFunc");
  EXPECT_LT(position("glTexCoordPointer"), vertex_pointer);
  EXPECT_LT(vertex_pointer, stencil_clear);
  EXPECT_LT(stencil_clear, projection);
  EXPECT_LT(projection, viewport);
  EXPECT_LT(viewport, blend);
  // A missing glBlendFunc would get position names.size() and still pass every EXPECT_LT above, so
  // this assert is what proves the call happened.
  ASSERT_LT(blend, names.size());
  const std::vector<GlCall> clears = gl.calls_named("glClear");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].number(0), GL_STENCIL_BUFFER_BIT);
  const std::vector<GlCall> modes = gl.calls_named("glMatrixMode");
  // At least two matrix-mode switches are needed: projection first, then modelview for the drawing
  // that follows.
  ASSERT_GE(modes.size(), 2u);
  EXPECT_EQ(modes[0].number(0), GL_PROJECTION);
  EXPECT_EQ(modes[1].number(0), GL_MODELVIEW);
}

// The fixture has already run init and then reset, so these values are the start of a frame rather
// than raw init output.
TEST_F(ContextTest, DefaultsAfterInit) {
  const vgl_statemachine& sm = state();
  ASSERT_EQ(sm.resources.color_count, 1u);
  const vgl_color pink = sm.resources.colors[0];
  EXPECT_EQ(pink.red, 1.0f);
  EXPECT_EQ(pink.green, 0.50196f);
  EXPECT_EQ(pink.blue, 0.74117f);
  EXPECT_EQ(pink.alpha, 1.0f);
  // The default width table has eight entries; entry 7 has a halo width of 7, and the reset
  // selects that entry.
  EXPECT_EQ(sm.resources.line_width_count, 8u);
  EXPECT_EQ(sm.resources.line_widths[7].halo_width, 7.0f);
  EXPECT_EQ(sm.resources.stipple_count, 5u);
  EXPECT_EQ(sm.appearance.render_mode, VGL_RENDER_SMOOTH);
  EXPECT_EQ(sm.textures.bound_texture_index, 0);  // the texture count: no texture
  EXPECT_EQ(sm.transform.stack_depth, 0u);
  EXPECT_EQ(sm.text.word_separators.count, 1u);
  EXPECT_EQ(sm.text.line_separators.count, 2u);
  EXPECT_EQ(sm.text.rich_text_enabled, 1);
  EXPECT_EQ(sm.arcs.segment_angle, 90.0f);
  EXPECT_EQ(sm.appearance.line_caps, 1);
  // vglReset ran last: the last colour, the fixed width and stipple of this build, and the
  // font line-width index back to 0 after init's 15.
  EXPECT_EQ(sm.appearance.color_index, 0);
  EXPECT_EQ(sm.text.text_color_index, 0);
  // Index 7 and stipple entry 4 are the fixed selections the reset makes;
  // ResetSelectsTheFixedWidthAndStippleOfTheProgram covers smaller tables.
  EXPECT_EQ(sm.appearance.line_width_index, 7);
  EXPECT_EQ(sm.appearance.stipple, &sm.resources.stipples[4]);
  EXPECT_EQ(sm.appearance.stipple_active, 0);  // the reset leaves the stipple inactive
  EXPECT_EQ(sm.text.font_line_width_index, 0);
  EXPECT_EQ(sm.text.second_font.font_index, 0x0FFFFFFF);
  EXPECT_EQ(sm.appearance.bound_gl_texture, 0xFFFFu);
  EXPECT_EQ(sm.appearance.transparency, 255);
}

TEST_F(ContextTest, SubLineAnglesSpreadBetweenTenAnd170Degrees) {
  // Band of n sub-lines: sub-line i at 10 + i * 160 / (n + 1) degrees.
  const vgl_line_state& lines = state().lines;
  // The table is indexed by the band size n and then by sub-line i, both from 1. For n = 3 the
  // angles are 10 + 40, 10 + 80 and 10 + 120, that is 50, 90 and 130 degrees.
  for (std::size_t n = 1; n <= 15; ++n) {
    for (std::size_t i = 1; i <= n; ++i) {
      const double angle =
          (10.0 + static_cast<double>(i) * 160.0 / static_cast<double>(n + 1)) * M_PI / 180.0;
      // A tolerance of 1e-6 allows for the table being stored as float while the expected value is
      // computed in double.
      EXPECT_NEAR(lines.sub_line_cos[n][i], std::cos(angle), 1e-6) << n << "/" << i;
      EXPECT_NEAR(lines.sub_line_sin[n][i], std::sin(angle), 1e-6) << n << "/" << i;
    }
  }
}

TEST_F(ContextTest, ErrorListKeeps32EntriesThenOnlyFlagsOverflow) {
  // VGL_ERROR_LIST_SIZE entries fill the list exactly, as the count check of 32 shows, and each
  // entry carries its loop index as its detail value.
  for (std::int32_t i = 0; i < VGL_ERROR_LIST_SIZE; ++i) {
    vexSetError(VGL_ERR_BEGIN, i);
  }
  EXPECT_EQ(errors().count, 32u);
  EXPECT_EQ(errors().overflow, 0);
  // The 33rd error is not stored: the count stays 32, only the overflow flag is set, and the loop
  // below shows the earlier entries are unchanged.
  vexSetError(VGL_ERR_SCALE, 99);
  EXPECT_EQ(errors().count, 32u);
  EXPECT_EQ(errors().overflow, 1);
  for (std::int32_t i = 0; i < VGL_ERROR_LIST_SIZE; ++i) {
    EXPECT_EQ(errors().entries[static_cast<std::size_t>(i)], (vgl_error_entry{VGL_ERR_BEGIN, i}));
  }
  // Only vglInit clears the list; vglReset does not.
  vglReset();
  EXPECT_EQ(errors().count, 32u);
  // Re-initialising the fixture's own record clears both the count and the overflow flag.
  const vgl_init_parameters p = default_parameters(surface_size());
  ASSERT_EQ(vglInit(statemachine_.get(), &p), 1);
  EXPECT_EQ(errors().count, 0u);
  EXPECT_EQ(errors().overflow, 0);
}

TEST_F(ContextTest, LineWidthTableValuesMustLieInZeroToFifteen) {
  struct Case {
    const char* name;
    vgl_line_width entry;
    bool accepted;
  };
  // Values just past either end, NaN and infinity must all be refused. The same check applies to
  // the line width, the halo line width and the halo width.
  constexpr std::array<Case, 7> cases = {{
      {"15 in every place", {15.0f, 15.0f, 15.0f}, true},
      {"0 in every place", {0.0f, 0.0f, 0.0f}, true},
      {"15.01 as line width", {15.01f, 1.0f, 1.0f}, false},
      {"-0.1 as halo line width", {1.0f, -0.1f, 1.0f}, false},
      {"15.01 as halo width", {1.0f, 1.0f, 15.01f}, false},
      {"NaN", {1.0f, 1.0f, std::numeric_limits<float>::quiet_NaN()}, false},
      {"infinity", {std::numeric_limits<float>::infinity(), 1.0f, 1.0f}, false},
  }};
  // A one-entry table is installed before each case so that a refused call can be seen to leave
  // it, and its count of 1, in place.
  const std::array<vgl_line_width, 1> installed = {{{2.0f, 2.0f, 4.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vglLineWidthPointerf(installed.data(), 1);
    // Clearing the list leaves the refusal of this case as the only possible entry.
    forget_errors();
    // The bad value sits in the second entry, so every entry is checked.
    const std::array<vgl_line_width, 2> table = {{{1.0f, 1.0f, 2.0f}, c.entry}};
    vglLineWidthPointerf(table.data(), 2);
    if (c.accepted) {
      EXPECT_EQ(state().resources.line_widths, table.data());
      EXPECT_EQ(state().resources.line_width_count, 2u);
      EXPECT_EQ(errors().count, 0u);
    } else {
      EXPECT_EQ(state().resources.line_widths, installed.data());
      EXPECT_EQ(state().resources.line_width_count, 1u);
      // The refusal is recorded once, with detail 0, whichever entry holds the bad value.
      EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_LINE_WIDTH_POINTER, 0}}));
    }
  }
}

TEST_F(ContextTest, StippleTableRejectsMoreThanSixSegments) {
  // The second entry uses all six segments and must be accepted; six is the largest count allowed.
  std::array<vgl_line_stipple, 2> table = {
      {{{4, 4}, {1, 0}, 0, 2}, {{1, 1, 1, 1, 1, 1}, {1, 0, 1, 0, 1, 0}, 0, 6}}};
  vglLineStipplePointer(table.data(), 2);
  EXPECT_EQ(state().resources.stipples, table.data());
  EXPECT_EQ(errors().count, 0u);
  // The copy differs from the accepted table only in its segment count of 7, so that count alone
  // causes the refusal.
  std::array<vgl_line_stipple, 2> bad = table;
  bad[1].segment_count = 7;
  vglLineStipplePointer(bad.data(), 2);
  // After the refusal, the previously installed table stays in use.
  EXPECT_EQ(state().resources.stipples, table.data());
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_LINE_STIPPLE_POINTER, 0}}));
}

TEST_F(ContextTest, TableSettersRefuseEmptyTablesAndOpenPrimitives) {
  const std::array<vgl_color, 2> colors = {{{1, 0, 0, 1}, {0, 1, 0, 1}}};
  const std::array<vgl_line_width, 1> widths = {{{1, 1, 2}}};
  const std::array<vgl_line_stipple, 1> stipples = {{{{0}, {0}, 1, 0}}};
  // A full copy of the state is taken so the table pointers can be compared after all the refused
  // calls.
  const vgl_statemachine before = state();

  vglColorPointerf(nullptr, 2);
  vglColorPointerf(colors.data(), 0);
  vglLineWidthPointerf(nullptr, 1);
  vglLineWidthPointerf(widths.data(), 0);
  vglLineStipplePointer(nullptr, 1);
  vglLineStipplePointer(stipples.data(), 0);
  // Writing current_primitive directly stands in for an open vglBegin; every setter must refuse
  // while it is nonzero.
  state().vertices.current_primitive = 5;  // between vglBegin and vglEnd
  vglColorPointerf(colors.data(), 2);
  vglLineWidthPointerf(widths.data(), 1);
  vglLineStipplePointer(stipples.data(), 1);
  vglSetRenderMode(VGL_RENDER_RAW);
  // Closing the primitive again lets the final vglColorPointerf below be accepted.
  state().vertices.current_primitive = 0;

  EXPECT_EQ(state().resources.colors, before.resources.colors);
  EXPECT_EQ(state().resources.line_widths, before.resources.line_widths);
  EXPECT_EQ(state().resources.stipples, before.resources.stipples);
  EXPECT_EQ(state().appearance.render_mode, VGL_RENDER_SMOOTH);
  // There is one entry per refused call, in call order, each with detail 0.
  const std::vector<vgl_error_entry> expected = {
      {VGL_ERR_COLOR_POINTER, 0},      {VGL_ERR_COLOR_POINTER, 0},        {VGL_ERR_LINE_WIDTH_POINTER, 0},
      {VGL_ERR_LINE_WIDTH_POINTER, 0}, {VGL_ERR_LINE_STIPPLE_POINTER, 0}, {VGL_ERR_LINE_STIPPLE_POINTER, 0},
      {VGL_ERR_COLOR_POINTER, 0},      {VGL_ERR_LINE_WIDTH_POINTER, 0},   {VGL_ERR_LINE_STIPPLE_POINTER, 0},
      {VGL_ERR_SET_RENDER_MODE, 0}};
  EXPECT_EQ(error_list(), expected);

  vglColorPointerf(colors.data(), 2);
  EXPECT_EQ(state().resources.colors, colors.data());
  EXPECT_EQ(state().resources.color_count, 2u);
}

TEST_F(ContextTest, RenderModeAcceptsOnlyRawAndSmooth) {
  // A nonzero cached width shows that raw mode leaves it alone while smooth mode clears it.
  state().appearance.last_gl_line_width = 3.0f;
  vglSetRenderMode(VGL_RENDER_RAW);
  EXPECT_EQ(state().appearance.render_mode, VGL_RENDER_RAW);
  EXPECT_EQ(state().appearance.last_gl_line_width, 3.0f);
  // Mode 2 is neither raw nor smooth, so it is ignored. Since the count is 0 at the end, the
  // refusal records no error.
  vglSetRenderMode(2);
  EXPECT_EQ(state().appearance.render_mode, VGL_RENDER_RAW);
  vglSetRenderMode(VGL_RENDER_SMOOTH);
  EXPECT_EQ(state().appearance.render_mode, VGL_RENDER_SMOOTH);
  EXPECT_EQ(state().appearance.last_gl_line_width, 0.0f) << "smooth mode forces the next glLineWidth";
  EXPECT_EQ(errors().count, 0u);
}

TEST_F(ContextTest, ResetLeavesGlInTheFrameDefaults) {
  // GL state is disturbed first, so the reset must set each value itself rather than inherit it
  // from init.
  vgl_gl_system.Enable(GL_BLEND);
  vgl_gl_system.Enable(GL_STENCIL_TEST);
  vgl_gl_system.Enable(GL_CLIP_PLANE3);
  vgl_gl_system.Disable(GL_LINE_SMOOTH);
  vgl_gl_system.DisableClientState(GL_TEXTURE_COORD_ARRAY);
  vgl_gl_system.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  vglReset();
  // None of these capabilities may stay on after a reset, including ones the test switched on just
  // before it.
  for (GLenum off : {GL_BLEND, GL_TEXTURE_2D, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_DEPTH_TEST, GL_CULL_FACE,
                     GL_LIGHTING, GL_CLIP_PLANE0, GL_CLIP_PLANE3, GL_CLIP_PLANE5}) {
    EXPECT_FALSE(vgl_gl_system.IsEnabled(off)) << std::hex << off;
  }
  for (GLenum on : {GL_LINE_SMOOTH, GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY}) {
    EXPECT_TRUE(vgl_gl_system.IsEnabled(on)) << std::hex << on;
  }
  GLint value = 0;
  vgl_gl_system.GetIntegerv(GL_BLEND_SRC, &value);
  EXPECT_EQ(value, GL_SRC_ALPHA);
  vgl_gl_system.GetIntegerv(GL_BLEND_DST, &value);
  EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
  vgl_gl_system.GetIntegerv(GL_ALPHA_TEST_FUNC, &value);
  EXPECT_EQ(value, GL_GREATER);
  GLfloat reference = 0.0f;
  vgl_gl_system.GetFloatv(GL_ALPHA_TEST_REF, &reference);
  EXPECT_EQ(reference, 0.5f);
  vgl_gl_system.GetIntegerv(GL_MATRIX_MODE, &value);
  EXPECT_EQ(value, GL_MODELVIEW);
  GLint mode = 0;
  vgl_gl_system.GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_REPLACE);
  // The GL arrays are the context's own buffers.
  void* pointer = nullptr;
  // The vertex and texture-coordinate array pointers must point at the context's own vertex and
  // texcoord buffers.
  vgl_gl_system.GetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
  EXPECT_EQ(pointer, state().vertices.vertices.data());
  vgl_gl_system.GetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
  EXPECT_EQ(pointer, state().vertices.texcoords.data());
}

TEST_F(ContextTest, ResetDropsWhatTheLastFrameLeftOpen) {
  // Three levels are left open on the context's matrix stack, one of them with a translation.
  vglPushMatrix();
  vglPushMatrixAndTranslate(5.0f, 5.0f);
  vglPushMatrix();
  state().vertices.vertex_count = 12;
  state().vertices.texcoord_count = 3;
  state().lines.segment_count = 8;
  state().vertices.line_kind = kVglLineKindLoop;
  state().clipping.scissor_depth = 2;
  // Clip state is set to nonzero values so the checks below can show which fields the reset clears
  // and which it keeps.
  state().clipping.allocated_ids = 0x30;
  state().clipping.active_ids = 0x4;
  state().clipping.plane_states[2] = 1;
  // Each frame pushes one more level before its reset. The reset must pop it from GL too, or the
  // GL stack would overflow and raise an error.
  for (int frame = 0; frame < 40; ++frame) {  // more frames than the GL stack has levels
    vglPushMatrix();
    vglReset();
  }
  EXPECT_EQ(state().transform.stack_depth, 0u);
  GLint gl_depth = 0;
  vgl_gl_system.GetIntegerv(GL_MODELVIEW_STACK_DEPTH, &gl_depth);
  EXPECT_EQ(gl_depth, 1) << "levels left pushed must not pile up on the GL stack";
  EXPECT_EQ(vgl_gl_system.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(state().vertices.vertex_count, 0);
  EXPECT_EQ(state().vertices.texcoord_count, 0);
  EXPECT_EQ(state().lines.segment_count, 0);
  EXPECT_EQ(state().vertices.line_kind, kVglLineKindStrip);
  EXPECT_EQ(state().clipping.scissor_depth, 0u);
  EXPECT_EQ(state().clipping.allocated_ids, 0u);
  EXPECT_EQ(state().clipping.active_ids, 0x4u) << "the active-mask word survives the reset";
  EXPECT_EQ(state().clipping.plane_states[2], 0);
  EXPECT_EQ(errors().count, 0u);
}

// One row per table size: the counts installed, the indices the reset must then pick, and the
// errors it must record.
struct SelectionCase {
  const char* name;
  std::uint32_t width_count;
  std::uint32_t stipple_count;
  std::int32_t width_index;
  std::int32_t stipple_index;
  std::vector<vgl_error_entry> errors;
};

// The program build selects the fixed indices 7 and 4 each frame; a smaller table falls back
// to its last entry with the error recorded.
TEST_F(ContextTest, ResetSelectsTheFixedWidthAndStippleOfTheProgram) {
  // Tables of at least 8 widths and 5 stipples get indices 7 and 4. Tables of 3 and 2 fall back to
  // their last entries, 2 and 1, and record the requested index as the error detail.
  const std::vector<SelectionCase> cases = {
      {"default-sized tables", 8, 5, 7, 4, {}},
      {"larger tables", 10, 9, 7, 4, {}},
      {"smaller tables", 3, 2, 2, 1, {{VGL_ERR_INDEX_LINE_WIDTH, 7}, {VGL_ERR_INDEX_LINE_STIPPLE, 4}}},
  };
  // Zero-filled arrays large enough for the biggest case; the stipple is compared by address, so
  // the values do not matter.
  std::array<vgl_line_width, 10> widths{};
  std::array<vgl_line_stipple, 9> stipples{};
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    vglLineWidthPointerf(widths.data(), c.width_count);
    vglLineStipplePointer(stipples.data(), c.stipple_count);
    forget_errors();
    vglReset();
    EXPECT_EQ(state().appearance.line_width_index, c.width_index);
    EXPECT_EQ(state().appearance.stipple, &stipples[static_cast<std::size_t>(c.stipple_index)]);
    EXPECT_EQ(error_list(), c.errors);
  }
}

TEST_F(ContextTest, ResetTakesTheLastColourOfTheInstalledTable) {
  const std::array<vgl_color, 3> colors = {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0.25f, 0.5f, 0.75f, 1}}};
  // With three colours the reset picks index 2, the last one, for both drawing and text, and sends
  // it to GL as the current colour (0.25, 0.5, 0.75).
  vglColorPointerf(colors.data(), 3);
  vglReset();
  EXPECT_EQ(state().appearance.color_index, 2);
  EXPECT_EQ(state().text.text_color_index, 2);
  GLfloat current[4] = {};
  vgl_gl_system.GetFloatv(GL_CURRENT_COLOR, current);
  EXPECT_FLOAT_EQ(current[0], 0.25f);
  EXPECT_FLOAT_EQ(current[1], 0.5f);
  EXPECT_FLOAT_EQ(current[2], 0.75f);
}

}  // namespace
}  // namespace harrow::testing
