// Appearance selection (colour, width, stipple, transparency, capabilities, texture) and the
// caching binding layer.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "drawing_fixture.h"

namespace harrow::testing {
namespace {

using AppearanceTest = DrawingTest;

// The selected stipple is held as a pointer into the stipple table; subtracting the table's start
// turns it into an index, so stipple cases compare like colour and width. The pointer must point
// into resources.stipples for the difference to mean anything.
std::int32_t selected_stipple(const vgl_statemachine& sm) {
  return static_cast<std::int32_t>(sm.appearance.stipple - sm.resources.stipples);
}

// One selection case: the call under test, a reader for what ended up selected, the index passed,
// whether the call is made between vglBegin and vglEnd, the expected selection and the exact error
// list recorded.
struct SelectionCase {
  const char* name;
  void (*select)(std::int32_t);
  std::int32_t (*selected)(const vgl_statemachine&);
  std::int32_t index;
  bool inside_primitive;
  std::int32_t expected;
  std::vector<vgl_error_entry> errors;
};

// Tables: 5 colours, 8 widths, 5 stipples. Before each case colour 1, width 2 and stipple 1
// are selected.
TEST_F(AppearanceTest, IndexSelectionsFallBackOrKeepTheOldEntry) {
  // Captureless lambdas, so they convert to the plain function pointer in SelectionCase::selected.
  const auto color = [](const vgl_statemachine& sm) { return sm.appearance.color_index; };
  const auto width = [](const vgl_statemachine& sm) { return sm.appearance.line_width_index; };
  // With 5 colours, 8 widths and 5 stipples, a fallback means index 4, 7 and 4. A bad colour,
  // including one passed inside a primitive, takes the last entry. A width or stipple that is
  // negative or passed inside a primitive keeps the old one (2 and 1), while one past the table
  // takes the last. Each refusal records one error carrying the index passed.
  const std::vector<SelectionCase> cases = {
      {"colour in range", vglIndexColori, color, 3, false, 3, {}},
      {"colour -1 takes the last", vglIndexColori, color, -1, false, 4, {{VGL_ERR_INDEX_COLOR, -1}}},
      {"colour past the table takes the last",
       vglIndexColori,
       color,
       5,
       false,
       4,
       {{VGL_ERR_INDEX_COLOR, 5}}},
      {"colour inside a primitive takes the last",
       vglIndexColori,
       color,
       2,
       true,
       4,
       {{VGL_ERR_INDEX_COLOR, 2}}},
      {"width in range", vglIndexLineWidthi, width, 5, false, 5, {}},
      {"width past the table takes the last",
       vglIndexLineWidthi,
       width,
       100,
       false,
       7,
       {{VGL_ERR_INDEX_LINE_WIDTH, 100}}},
      {"width -1 keeps the old", vglIndexLineWidthi, width, -1, false, 2, {{VGL_ERR_INDEX_LINE_WIDTH, -1}}},
      {"width inside a primitive keeps the old",
       vglIndexLineWidthi,
       width,
       3,
       true,
       2,
       {{VGL_ERR_INDEX_LINE_WIDTH, 3}}},
      {"stipple in range", vglIndexLineStipplei, selected_stipple, 3, false, 3, {}},
      {"stipple past the table takes the last",
       vglIndexLineStipplei,
       selected_stipple,
       9,
       false,
       4,
       {{VGL_ERR_INDEX_LINE_STIPPLE, 9}}},
      {"stipple -1 keeps the old",
       vglIndexLineStipplei,
       selected_stipple,
       -1,
       false,
       1,
       {{VGL_ERR_INDEX_LINE_STIPPLE, -1}}},
      {"stipple inside a primitive keeps the old",
       vglIndexLineStipplei,
       selected_stipple,
       2,
       true,
       1,
       {{VGL_ERR_INDEX_LINE_STIPPLE, 2}}},
  };
  // Each case starts from colour 1, width 2 and stipple 1 with no errors, so "keeps the old" means
  // exactly 2 or 1 and error lists never carry over between cases.
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    vglIndexColori(1);
    vglIndexLineWidthi(2);
    vglIndexLineStipplei(1);
    forget_errors();
    if (c.inside_primitive) {
      vglBegin(VGL_LINE_STRIP);
    }
    c.select(c.index);
    // Called whether or not a primitive was begun; the cases without one expect an empty error
    // list, so an unmatched vglEnd records nothing here.
    vglEnd();
    EXPECT_EQ(c.selected(state()), c.expected);
    EXPECT_EQ(error_list(), c.errors);
  }
  // The text layer writes in the colour selected last.
  EXPECT_EQ(state().text.text_color_index, 1);
}

// Values 0..255 are stored as given. Anything else, or any call inside a primitive, leaves 255 and
// records the value passed.
TEST_F(AppearanceTest, TransparencyAcceptsZeroTo255Only) {
  struct Case {
    std::int32_t value;
    bool inside_primitive;
    std::uint8_t expected;
  };
  constexpr std::array<Case, 6> cases = {{{128, false, 128},
                                          {0, false, 0},
                                          {255, false, 255},
                                          {256, false, 255},
                                          {-1, false, 255},
                                          {100, true, 255}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Starting from 255 makes the refused cases read back 255. For example, 256 gives 255 with
    // error 256, and 100 inside a polygon gives 255 with error 100.
    vglTransparency8(255);
    forget_errors();
    if (c.inside_primitive) {
      vglBegin(VGL_POLYGON);
    }
    vglTransparency8(c.value);
    vglEnd();
    EXPECT_EQ(state().appearance.transparency, c.expected);
    std::vector<vgl_error_entry> expected_errors;
    // An error is expected exactly when the stored value differs from the one passed; 255 passed
    // and 255 stored gives none.
    if (c.expected != c.value) {
      expected_errors.push_back({VGL_ERR_TRANSPARENCY, c.value});
    }
    EXPECT_EQ(error_list(), expected_errors);
  }
}

TEST_F(AppearanceTest, CapabilitiesSwitchTheirFlags) {
  struct Case {
    std::int32_t capability;
    // A pointer to member picks which byte of the appearance state each capability switches; it is
    // read back through .* below.
    std::uint8_t vgl_appearance_state::*flag;
  };
  const std::array<Case, 4> cases = {{{VGL_POLYGON_SMOOTH, &vgl_appearance_state::polygon_smooth},
                                      {VGL_LINE_HALO, &vgl_appearance_state::halo_mode},
                                      {VGL_TEXTURE, &vgl_appearance_state::texture_enabled},
                                      {VGL_TEXTURE_MODULATE, &vgl_appearance_state::texture_modulate}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capability);
    vglEnable(c.capability);
    EXPECT_EQ(state().appearance.*c.flag, 1);
    vglDisable(c.capability);
    EXPECT_EQ(state().appearance.*c.flag, 0);
  }
  // All four capabilities switched on and off outside a primitive record no error.
  EXPECT_EQ(errors().count, 0u);

  // Modulation reaches GL at once.
  GLint mode = 0;
  vglEnable(VGL_TEXTURE_MODULATE);
  vgl_gl_system.GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_MODULATE);
  vglDisable(VGL_TEXTURE_MODULATE);
  vgl_gl_system.GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_REPLACE);

  // 34 and 0 name no capability, and enable or disable inside a primitive is refused. Each of the
  // four calls records one error with the value passed.
  vglEnable(34);
  vglDisable(0);
  vglBegin(VGL_LINE_STRIP);
  vglEnable(VGL_LINE_HALO);
  vglDisable(VGL_POLYGON_SMOOTH);
  vglEnd();
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_ENABLE, 34},
                                                        {VGL_ERR_DISABLE, 0},
                                                        {VGL_ERR_ENABLE, VGL_LINE_HALO},
                                                        {VGL_ERR_DISABLE, VGL_POLYGON_SMOOTH}}));
  // The refused enable inside the line strip left the halo off.
  EXPECT_EQ(state().appearance.halo_mode, 0);
}

// Entries 0 and 2 are loaded, entry 1 is not, and the count is 3, so index 3 is past the table.
TEST_F(AppearanceTest, BindTextureChecksTargetIndexAndLoadedFlag) {
  std::array<vgl_texture, 3> textures{};
  textures[0].loaded = 1;
  textures[2].loaded = 1;
  state().resources.textures = textures.data();
  state().resources.texture_count = textures.size();
  struct Case {
    const char* name;
    std::int32_t target;
    std::int32_t index;
    bool inside_primitive;
    std::vector<vgl_error_entry> errors;
  };
  const std::vector<Case> cases = {
      {"loaded entry", VGL_TEXTURE, 2, false, {}},
      {"wrong target", VGL_TEXTURE_MODULATE, 0, false, {{VGL_ERR_BIND_TEXTURE, VGL_TEXTURE_MODULATE}}},
      {"entry never loaded", VGL_TEXTURE, 1, false, {{VGL_ERR_BIND_TEXTURE, 1}}},
      {"past the table", VGL_TEXTURE, 3, false, {{VGL_ERR_BIND_TEXTURE, 3}}},
      {"negative", VGL_TEXTURE, -1, false, {{VGL_ERR_BIND_TEXTURE, -1}}},
      {"inside a primitive", VGL_TEXTURE, 0, true, {{VGL_ERR_BIND_TEXTURE, VGL_TEXTURE}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 3 equals the texture count, so it can never be a valid binding and serves as the "nothing
    // bound" marker for every case.
    state().textures.bound_texture_index = 3;  // none
    forget_errors();
    if (c.inside_primitive) {
      vglBegin(VGL_POLYGON);
    }
    vglBindTexture(c.target, c.index);
    vglEnd();
    // A successful bind stores the index; any refusal leaves 3. The error carries the target when
    // the target is wrong or the call is inside a primitive, and the index otherwise.
    EXPECT_EQ(state().textures.bound_texture_index, c.errors.empty() ? c.index : 3);
    EXPECT_EQ(error_list(), c.errors);
  }

  state().resources.textures = nullptr;  // a count without a table is no texture at all
  forget_errors();
  vglBindTexture(VGL_TEXTURE, 0);
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_BIND_TEXTURE, 0}}));
}

// The colour cache is compared before each send, so only a change reaches GL.
TEST_F(AppearanceTest, ColourCacheSendsOnlyChanges) {
  GlRecorder recorder;
  vexColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  vexColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  EXPECT_EQ(recorder.count("glColor4f"), 1u);
  vexColor4f(0.25f, 0.5f, 0.75f, 0.5f);  // alpha alone differs
  EXPECT_EQ(recorder.count("glColor4f"), 2u);

  const std::array<float, 4> same = {0.25f, 0.5f, 0.75f, 0.5f};
  vexColor4fv(same.data());
  // The array equals the cache left by the 0.5-alpha call, so nothing is sent.
  EXPECT_EQ(recorder.count("glColor4fv"), 0u);
  // Each pass changes one component, then puts it back: two sends per component, 4 × 2 = 8. If any
  // component were left out of the comparison, that pass would send fewer.
  for (std::size_t component = 0; component < 4; ++component) {
    std::array<float, 4> changed = same;
    changed[component] = 0.125f;
    vexColor4fv(changed.data());
    vexColor4fv(same.data());
  }
  EXPECT_EQ(recorder.count("glColor4fv"), 8u) << "every component takes part in the comparison";
}

TEST_F(AppearanceTest, CapabilityAndTextureCachesSendOnlyChanges) {
  GlRecorder recorder;
  // Each capability goes on twice and off twice, and only the first call of each pair is sent: 4
  // enables and 4 disables.
  for (GLenum cached : {GL_TEXTURE_2D, GL_BLEND, GL_STENCIL_TEST, GL_SCISSOR_TEST}) {
    vexEnable(cached);
    vexEnable(cached);
    vexDisable(cached);
    vexDisable(cached);
  }
  EXPECT_EQ(recorder.count("glEnable"), 4u);
  EXPECT_EQ(recorder.count("glDisable"), 4u);
  for (GLenum cap : {GL_TEXTURE_2D, GL_BLEND, GL_STENCIL_TEST, GL_SCISSOR_TEST}) {
    EXPECT_FALSE(vgl_gl_system.IsEnabled(cap)) << cap;
  }

  // Binding 5, 5, 6 sends two binds; the repeated 5 is dropped.
  vexBindTexture(5);
  vexBindTexture(5);
  vexBindTexture(6);
  EXPECT_EQ(recorder.count("glBindTexture"), 2u);
  // GL may have been rebound between frames: the frame start binds what the cache knows again.
  vgl_gl_system.BindTexture(GL_TEXTURE_2D, 0);
  vglReset();
  GLint bound = 0;
  vgl_gl_system.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 6);
  recorder.clear();
  vexBindTexture(6);
  // After the reset the cache and GL agree on 6 again, so binding 6 sends nothing and binding 5
  // sends one call.
  EXPECT_EQ(recorder.count("glBindTexture"), 0u);
  vexBindTexture(5);
  EXPECT_EQ(recorder.count("glBindTexture"), 1u);
}

TEST_F(AppearanceTest, TextureEnvironmentCacheSendsOnlyChanges) {
  const auto gl_mode = [] {
    GLint mode = 0;
    vgl_gl_system.GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    return mode;
  };
  vglReset();
  GlRecorder recorder;
  vglDisable(VGL_TEXTURE_MODULATE);  // GL_REPLACE since the reset
  EXPECT_EQ(recorder.count("glTexEnvi"), 0u);
  vglEnable(VGL_TEXTURE_MODULATE);
  vglEnable(VGL_TEXTURE_MODULATE);
  // The two enables send one glTexEnvi; the repeat matches the cache.
  EXPECT_EQ(recorder.count("glTexEnvi"), 1u);
  EXPECT_EQ(gl_mode(), GL_MODULATE);
  vglDisable(VGL_TEXTURE_MODULATE);
  EXPECT_EQ(recorder.count("glTexEnvi"), 2u);
  EXPECT_EQ(gl_mode(), GL_REPLACE);

  // A mode set behind the cache between frames is put right by the next reset.
  vgl_gl_system.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  recorder.clear();
  vglReset();
  EXPECT_GE(recorder.count("glTexEnvi"), 1u);
  EXPECT_EQ(gl_mode(), GL_REPLACE);

  // A recorded switch reaches the list but not GL, and the cache stays with GL.
  const std::uint32_t list = vglBeginStaticSequence(0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 10.0f);
  ASSERT_NE(list, 0u);
  recorder.clear();
  vglEnable(VGL_TEXTURE_MODULATE);
  vglDisable(VGL_TEXTURE_MODULATE);
  vglEndStaticSequence();
  // While recording, both switches go into the list even though they cancel out, and GL's mode
  // stays GL_REPLACE.
  EXPECT_EQ(recorder.count("glTexEnvi"), 2u);
  EXPECT_EQ(gl_mode(), GL_REPLACE);
  recorder.clear();
  vglEnable(VGL_TEXTURE_MODULATE);
  // The cache still says GL_REPLACE after recording, so this enable is a real change and is sent
  // once.
  EXPECT_EQ(recorder.count("glTexEnvi"), 1u);
  EXPECT_EQ(gl_mode(), GL_MODULATE);
}

// Colour entries are kTranslucentOrange (1, 0.5, 0, 0.2) and kRed (1, 0, 0, 1). Inverse video
// sends 1 minus each colour part with alpha 1. Transparency multiplies alpha by value/255: 0.2 ×
// 51/255 = 0.04. An index out of range either way uses the last entry, kTranslucentOrange.
TEST_F(AppearanceTest, UpdateColourAppliesTransparencyAndInverseVideo) {
  struct Case {
    const char* name;
    std::int32_t index;
    std::int32_t transparency;
    std::uint8_t inverse_video;
    std::array<float, 4> sent;
  };
  const std::vector<Case> cases = {
      {"plain entry", kTranslucentOrange, 255, 0, {1.0f, 0.5f, 0.0f, 0.2f}},
      {"inverse video ignores the entry's alpha", kTranslucentOrange, 255, 1, {0.0f, 0.5f, 1.0f, 1.0f}},
      {"transparency scales alpha", kRed, 128, 0, {1.0f, 0.0f, 0.0f, 128.0f / 255.0f}},
      {"bad index takes the last entry", 99, 255, 0, {1.0f, 0.5f, 0.0f, 0.2f}},
      {"negative index takes the last entry", -1, 51, 0, {1.0f, 0.5f, 0.0f, 0.2f * 0.2f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vglTransparency8(c.transparency);
    state().appearance.inverse_video = c.inverse_video;
    vexUpdateColor(c.index);
    std::array<GLfloat, 4> current{};
    vgl_gl_system.GetFloatv(GL_CURRENT_COLOR, current.data());
    for (std::size_t i = 0; i < 4; ++i) {
      // Both the cached gl_color and GL's current colour must hold the sent value, so the cache
      // and GL agree after each update.
      EXPECT_NEAR(state().appearance.gl_color[i], c.sent[i], 1e-6f) << i;
      EXPECT_NEAR(current[i], c.sent[i], 1e-6f) << i;
    }
  }
  EXPECT_EQ(errors().count, 0u) << "the binding layer records nothing";
}

// Before recording, GL is blue with GL_BLEND on and texture 0 bound. A second texture is generated
// so the list can bind something else.
TEST_F(AppearanceTest, RecordingBypassesTheCachesAndReplayRestoresGl) {
  vexColor4f(0.0f, 0.0f, 1.0f, 1.0f);
  vexEnable(GL_BLEND);
  vexBindTexture(0);
  GLuint other_texture = 0;
  vgl_gl_system.GenTextures(1, &other_texture);
  GlRecorder recorder;
  const std::uint32_t list = vglBeginStaticSequence(0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 10.0f);
  ASSERT_NE(list, 0u);
  vexColor4f(0.0f, 0.0f, 1.0f, 1.0f);  // equal to the cache, still recorded
  vexColor4f(1.0f, 0.0f, 0.0f, 1.0f);
  vexEnable(GL_BLEND);
  vexDisable(GL_BLEND);
  vexBindTexture(other_texture);
  vglEnable(VGL_TEXTURE_MODULATE);  // the list ends in GL_MODULATE
  vglEndStaticSequence();
  // During recording the caches are bypassed, so every call is sent: both colours, the enable and
  // disable, and the bind.
  EXPECT_EQ(recorder.count("glColor4f"), 2u);
  EXPECT_EQ(recorder.count("glEnable"), 1u);
  EXPECT_EQ(recorder.count("glDisable"), 1u);
  EXPECT_EQ(recorder.count("glBindTexture"), 1u);

  // Compiling a list executes nothing, so the caches must still describe GL.
  std::array<GLfloat, 4> current{};
  vgl_gl_system.GetFloatv(GL_CURRENT_COLOR, current.data());
  EXPECT_EQ(current, (std::array<GLfloat, 4>{0.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_TRUE(vgl_gl_system.IsEnabled(GL_BLEND));
  recorder.clear();
  vexColor4f(1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(recorder.count("glColor4f"), 1u) << "red was only recorded, GL still has blue";
  // This green is sent and cached; the checks below expect it, not the list's red.
  vexColor4f(0.0f, 1.0f, 0.0f, 1.0f);

  // The replay leaves GL red with GL_BLEND off, the other texture bound and GL_MODULATE;
  // vglRestoreStates puts back what the caches hold.
  vglCallStaticSequence(list);
  vgl_gl_system.GetFloatv(GL_CURRENT_COLOR, current.data());
  EXPECT_EQ(current, (std::array<GLfloat, 4>{0.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(vgl_gl_system.IsEnabled(GL_BLEND));
  GLint bound = -1;
  vgl_gl_system.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
  GLint environment = 0;
  vgl_gl_system.GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
  EXPECT_EQ(environment, GL_REPLACE);
  vgl_gl_system.DeleteTextures(1, &other_texture);
  // The whole sequence, including the texture deletion, leaves no GL error.
  EXPECT_EQ(vgl_gl_system.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Every appearance setting is changed first so the reset has something to undo.
TEST_F(AppearanceTest, ResetRestoresFrameDefaultsButKeepsLineCaps) {
  vglIndexColori(1);
  vglTransparency8(10);
  vglEnable(VGL_LINE_HALO);
  vglEnable(VGL_TEXTURE);
  vglEnable(VGL_TEXTURE_MODULATE);
  vglEnable(VGL_POLYGON_SMOOTH);
  vglIndexLineStipplei(1);
  vglSetLineCaps(0);
  state().appearance.inverse_video = 1;
  vglReset();
  const vgl_appearance_state& a = state().appearance;
  // After the reset the selected colour is kTranslucentOrange and its entry is already in
  // gl_color. Transparency is 255 and every flag is 0.
  EXPECT_EQ(a.color_index, kTranslucentOrange);
  EXPECT_EQ(a.gl_color, (std::array<float, 4>{1.0f, 0.5f, 0.0f, 0.2f}));
  EXPECT_EQ(a.transparency, 255);
  EXPECT_EQ(a.halo_mode, 0);
  EXPECT_EQ(a.texture_enabled, 0);
  EXPECT_EQ(a.texture_modulate, 0);
  EXPECT_EQ(a.polygon_smooth, 0);
  EXPECT_EQ(a.stipple_active, 0);
  EXPECT_EQ(a.inverse_video, 0);
  // 0 was set by vglSetLineCaps before the reset and is still read back afterwards.
  EXPECT_EQ(a.line_caps, 0);
  EXPECT_EQ(errors().count, 0u);
}

}  // namespace
}  // namespace harrow::testing
