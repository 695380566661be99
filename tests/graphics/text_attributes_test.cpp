// Font selection and the text attributes, built into the program's and the plug-in's test
// programs (the alignment call differs between them).

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "harrow/flavour.h"
#include "harrow/fonts/font_table_data.h"
#include "harrow/testing/gl_recorder.h"
#include "shipped_fonts.h"
#include "text_attributes/default_font.h"
#include "text_attributes/font_table_reader.h"
#include "texture_fixture.h"
#include "vgl/font.h"
#include "vgl/primitives.h"

namespace harrow::testing {
namespace {

// load_fonts clears the error list before loading the shipped table, so the assertion checks only
// the load itself.
class TextAttributesTest : public TextureContextTest {
 protected:
  void load_fonts() {
    forget_errors();
    vgluLoadFonts(shipped_table());
    ASSERT_EQ(errors().count, 0u);
  }
  const vgl_text_state& text() { return state().text; }
};

TEST_F(TextAttributesTest, FontIndexMustNameALoadedFont) {
  // Before any load no index is valid, even 0. The error carries the index, and the selection
  // becomes VGL_NO_FONT.
  vglIndexFonti(0);  // no fonts yet
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_INDEX_FONT, 0}}));
  EXPECT_EQ(text().selected_font_index, VGL_NO_FONT);

  load_fonts();
  vglBegin(VGL_LINE_STRIP);
  vglIndexFonti(5);  // accepted inside a primitive
  vglEnd();
  EXPECT_EQ(text().selected_font_index, 5);
  // With the six shipped fonts loaded, the valid indices are 0..5. Each bad index is reported and
  // also clears the earlier selection of 5, instead of keeping it.
  for (std::int32_t bad : {6, -1}) {
    vglIndexFonti(bad);
    EXPECT_EQ(text().selected_font_index, VGL_NO_FONT);
  }
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_INDEX_FONT, 6}, {VGL_ERR_INDEX_FONT, -1}}));
}

TEST_F(TextAttributesTest, FontLineWidthIndexAndWidthSlot) {
  struct Case {
    std::int32_t index;
    std::int32_t stored;
    std::uint8_t slot_base;
    bool error;
  };
  // Valid indices 0..7 are stored as given, with the width slot rounded down to even (1 → 0, 3 →
  // 2, 7 → 6). The order matters: 9 and -1 leave the 7 from the case before, so the stored value 7
  // and slot 6 come from that case.
  const std::vector<Case> cases = {{0, 0, 0, false}, {1, 1, 0, false}, {3, 3, 2, false},
                                   {7, 7, 6, false}, {9, 7, 6, true},  {-1, 7, 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("index " + std::to_string(c.index));
    forget_errors();
    vglIndexFontLineWidthi(c.index);
    EXPECT_EQ(text().font_line_width_index, c.stored);
    EXPECT_EQ(text().width_slot_base, c.slot_base);
    const std::vector<vgl_error_entry> expected =
        c.error ? std::vector<vgl_error_entry>{{VGL_ERR_INDEX_FONT_LINE_WIDTH, c.index}}
                : std::vector<vgl_error_entry>{};
    EXPECT_EQ(error_list(), expected);
  }
  forget_errors();
  vglBegin(VGL_LINE_STRIP);
  // Inside a primitive even the valid index 2 is refused, and the stored 7 stays.
  vglIndexFontLineWidthi(2);
  vglEnd();
  EXPECT_EQ(error_list(), (std::vector<vgl_error_entry>{{VGL_ERR_INDEX_FONT_LINE_WIDTH, 2}}));
  EXPECT_EQ(text().font_line_width_index, 7);
}

TEST_F(TextAttributesTest, AlignmentCodesAndFactors) {
  vglSetTextAlignment(VGL_ALIGN_RIGHT, VGL_ALIGN_MIDDLE);
  EXPECT_EQ(errors().count, 0u);
  // The factor for each code goes 0, 0.5, 1: right gives 1.0 and middle gives 0.5. The codes are 2
  // and 1.
  EXPECT_EQ(text().align_factor_x, 1.0f);
  EXPECT_EQ(text().align_factor_y, 0.5f);
  EXPECT_EQ(text().align_code_x, 2);
  EXPECT_EQ(text().align_code_y, 1);

  // One bad half: the program keeps both old values, the plug-in stores the valid half.
  vglSetTextAlignment(VGL_ALIGN_CENTER, 3);
  vglSetTextAlignment(-1, VGL_ALIGN_TOP);
  // Each call has one invalid half (3 for y, then -1 for x). The error entry carries 0, not the
  // bad value.
  EXPECT_EQ(error_list(),
            (std::vector<vgl_error_entry>{{VGL_ERR_TEXT_ALIGNMENT, 0}, {VGL_ERR_TEXT_ALIGNMENT, 0}}));
  if constexpr (harrow::kPluginBuild) {
    EXPECT_EQ(text().align_code_x, 1);
    EXPECT_EQ(text().align_factor_x, 0.5f);
    EXPECT_EQ(text().align_code_y, 2);
    EXPECT_EQ(text().align_factor_y, 1.0f);
  } else {
    EXPECT_EQ(text().align_code_x, 2);
    EXPECT_EQ(text().align_factor_x, 1.0f);
    EXPECT_EQ(text().align_code_y, 1);
    EXPECT_EQ(text().align_factor_y, 0.5f);
  }
}

TEST_F(TextAttributesTest, SelectingAFontOutsideTheTableGivesTheDefaultFont) {
  load_fonts();
  begin_frame();
  // An index of -1, one past the six fonts, or VGL_NO_FONT all fall back to the default stroke
  // font. The current index then reads VGL_NO_FONT.
  for (std::int32_t index : {-1, 6, VGL_NO_FONT}) {
    vexSelectFont(index);
    EXPECT_EQ(text().current_font, getDefaultFont()) << index;
    EXPECT_EQ(text().current_font_index, VGL_NO_FONT) << index;
  }
  EXPECT_EQ(state().appearance.gl_texture_2d_enabled, 0) << "the stroke font draws untextured";

  // Selecting page 2 first shows that a later font selection invalidates the bound page, so the
  // next glyph binds again.
  vexSelectFontTexture(2);
  vexSelectFont(3);
  EXPECT_EQ(text().current_font, vex_get_font(3));
  EXPECT_EQ(text().current_font_index, 3);
  EXPECT_EQ(text().bound_font_texture_index, static_cast<std::uint32_t>(VGL_NO_FONT))
      << "the next glyph rebinds";
  EXPECT_EQ(state().appearance.gl_texture_2d_enabled, 1);
  EXPECT_EQ(state().appearance.gl_blend_enabled, 1);
}

TEST_F(TextAttributesTest, FontPagesAreBoundOnlyWhenThePageChanges) {
  load_fonts();
  begin_frame();
  const auto& names = state().resources.font_texture_names;
  GlRecorder recorder;
  vexSelectFontTexture(1);
  vexSelectFontTexture(1);
  vexSelectFontTexture(5000);  // no such page: page 0
  vexSelectFontTexture(0);
  // Page 1 is bound once; asking for it again is skipped. 5000 falls back to page 0 and binds it;
  // the final 0 is then skipped. Argument 1 of glBindTexture is the texture name.
  const std::vector<GlCall> binds = recorder.calls_named("glBindTexture");
  ASSERT_EQ(binds.size(), 2u);
  EXPECT_EQ(binds[0].number(1), names[1]);
  EXPECT_EQ(binds[1].number(1), names[0]);
  EXPECT_EQ(text().bound_font_texture_index, 0u);
  EXPECT_EQ(text().bound_font_texture_name, names[0]);
}

TEST_F(TextAttributesTest, ResetReturnsTheTextAttributesToTheirFrameStart) {
  load_fonts();
  vexSelectFont(2);
  vexSelectFontTexture(1);
  vglSetTextAlignment(2, 2);
  vglIndexFontLineWidthi(4);
  vglIndexFonti(3);
  // Set to a non-default value so the reset's change to it can be seen.
  state().text.text_color_index = 0;
  vglReset();
  EXPECT_EQ(text().current_font_index, VGL_NO_FONT);
  EXPECT_EQ(text().current_font, getDefaultFont());
  EXPECT_EQ(text().bound_font_texture_index, static_cast<std::uint32_t>(VGL_NO_FONT));
  EXPECT_EQ(text().align_factor_x, 0.0f);
  EXPECT_EQ(text().align_factor_y, 0.0f);
  EXPECT_EQ(text().align_code_x, 0);
  EXPECT_EQ(text().align_code_y, 0);
  EXPECT_EQ(text().width_slot_base, 0);
  EXPECT_EQ(text().font_line_width_index, 0);
  // The reset picks the last colour of the table.
  EXPECT_EQ(text().text_color_index, static_cast<std::int32_t>(state().resources.color_count) - 1);
  // The selected index returns to 0 while the current index is VGL_NO_FONT: selection and current
  // font are separate fields.
  EXPECT_EQ(text().selected_font_index, 0);
  EXPECT_EQ(state().resources.font_count, 6u) << "the fonts stay loaded";
}

#if !HARROW_PLUGIN_BUILD
// The default font's glyph record and stroke data are where its record says they are: every
// code draws glyph 0, a closed box as wide as the glyph's ink.
TEST(DefaultFont, EveryCodeDrawsTheBoxOfGlyphZero) {
  const vgl_font* font = getDefaultFont();
  EXPECT_STREQ(font->name, "Default font");
  EXPECT_NE(font->kind, VGL_FONT_KIND_BITMAP);
  ASSERT_TRUE(vgl_font_table_reader::open(&vex_default_font.header).has_value())
      << "the default table is a valid one-font table";
  // Every code, from 0 through 0xFFFF, maps to glyph 0.
  for (std::uint32_t code : {0u, 'A' + 0u, 0x20ACu, 0xFFFFu}) {
    EXPECT_EQ(font->glyph_map[code], 0) << code;
  }
  const auto* glyph = reinterpret_cast<const vgl_stroke_glyph*>(vgl_font_glyph(font, 0));
  const auto* strokes = reinterpret_cast<const std::uint8_t*>(font) + font->stroke_offset + glyph->strokes;
  std::uint32_t count = 0;
  vgl_stroke_head head{};
  // memcpy reads the words at any alignment. The layout is a 4-byte stroke count, a 4-byte head at
  // +4, and points from +8.
  std::memcpy(&count, strokes, sizeof count);
  std::memcpy(&head, strokes + 4, sizeof head);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(head.mode, VGL_LINE_LOOP);
  ASSERT_EQ(head.point_count, 4);
  std::array<vgl_stroke_point, 4> box{};
  std::memcpy(box.data(), strokes + 8, sizeof box);
  // The box width (corner 1 − corner 0) and height (corner 2 − corner 1) match the glyph's ink
  // metrics within one unit. The ink is narrower than the advance.
  EXPECT_NEAR(box[1].x - box[0].x, glyph->metrics.width, 1.0f);
  EXPECT_NEAR(box[2].y - box[1].y, glyph->metrics.height, 1.0f);
  EXPECT_LT(glyph->metrics.width, glyph->metrics.advance);
}
#endif

}  // namespace
}  // namespace harrow::testing
