/*
 * Builds a built-in font set at compile time and exposes its font through getDefaultFont. The set
 * holds one stroke font with a single glyph, a missing-glyph record and one stroke, a four-point
 * line loop outlining a box.
 */
#include "text_attributes/default_font.h"

#include "vgl/font.h"

namespace {

constexpr std::uint16_t kStrokeFontKind = 1;
constexpr std::uint16_t kLineLoopMode = 3;

// The glyph comes right after the font record, and the stroke comes right after the glyph.
constexpr std::uint32_t kGlyphOffset = VGL_FONT_RECORD_SIZE;  // right after the record
constexpr std::uint32_t kStrokeOffset = VGL_FONT_RECORD_SIZE + VGL_STROKE_GLYPH_SIZE;

constexpr vgl_default_font_set make_default_font() {
  vgl_default_font_set set{};
  set.header = {kVglDefaultFontTableSize, 1, 0, 0};
  constexpr char kName[] = "Default font";
  // The copy runs to sizeof kName, so the terminating 0 is copied too.
  for (std::size_t i = 0; i < sizeof kName; ++i) {
    set.font.name[i] = kName[i];
  }
  set.font.glyph_size = VGL_STROKE_GLYPH_SIZE;
  set.font.glyph_count = 1;
  set.font.kind = kStrokeFontKind;
  set.font.underline_position = -3.4331560f;
  set.font.strikeout_position = 5.2484560f;
  set.font.glyph_offset = kGlyphOffset;
  set.font.stroke_offset = kStrokeOffset;
  set.missing_glyph = {{0, 7.3507791f, 11.324512f, 10.756639f, 3.3973539f}, 0};
  set.stroke_count = 1;
  set.box_head = {kLineLoopMode, 4};
  set.box = {{{0.368f, 0.114f}, {6.983f, 0.114f}, {6.983f, 11.21f}, {0.368f, 11.21f}}};
  return set;
}

}  // namespace

// Because of constinit, the set is fully built during constant initialisation and can be read
// before any dynamic initialiser runs.
extern "C" constinit const vgl_default_font_set vex_default_font = make_default_font();

extern "C" const vgl_font* getDefaultFont(void) { return &vex_default_font.font; }
