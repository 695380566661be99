#ifndef VGL_TEXT_RICH_TEXT_RICH_TEXT_LAYOUT_H
#define VGL_TEXT_RICH_TEXT_RICH_TEXT_LAYOUT_H

// The definition pass of rich text: every character's decoration bits, background and
// foreground colour by position, the start x of every line, and the offsets of the
// decoration lines. Process-wide tables sized for the longest text: nothing is allocated,
// and the calls are not reentrant.

#include <array>
#include <cstdint>

#include "layout/glyph_metrics.h"
#include "rich_text/rich_text_walk.h"
#include "state/statemachine.h"

// Decoration bits of a character.
enum : std::uint8_t {
  kVglDecorationTop = 0x01,
  kVglDecorationBottom = 0x02,
  kVglDecorationLeft = 0x04,
  kVglDecorationRight = 0x08,
  kVglDecorationUnderline = 0x10,
  kVglDecorationStrike = 0x20,
};
inline constexpr std::uint8_t kVglDecorationFrame =
    kVglDecorationTop | kVglDecorationBottom | kVglDecorationLeft | kVglDecorationRight;

inline constexpr std::int32_t kVglNoColour = -1;
inline constexpr std::size_t kVglRichTextLineOrigins = 16;

// What the definition pass records for the character starting at a position.
struct vgl_char_decoration {
  std::uint8_t bits;
  std::int32_t background;  // kVglNoColour: none
  std::int32_t foreground;  // kVglNoColour: the colour in inverse video
};

// The whole text's decoration: per position (bytes still unread, 1..1024) and the line
// offsets from the baseline, in drawing units.
struct vgl_rich_text_decoration {
  std::array<vgl_char_decoration, kVglRichTextMaxBytes + 1> positions;
  float strike_offset;
  float underline_offset;
  float top_offset;    // above the baseline: top line and top of backgrounds
  float bottom_depth;  // below the baseline: bottom line and bottom of backgrounds
};
extern vgl_rich_text_decoration loc_char_decoration;

// Start x of each line; lines beyond the table share its last entry.
extern std::array<float, kVglRichTextLineOrigins> glob_t_line_origin;
inline float& vgl_line_origin(std::uint32_t line) {
  return glob_t_line_origin[std::min<std::size_t>(line, kVglRichTextLineOrigins - 1)];
}

// The measurements of the definition pass that the drawing pass places lines with.
struct vgl_rich_text_measure {
  std::uint32_t carriage_returns;
  float largest_height;  // x sy
};

// Runs the definition pass over `text` from x, with the colour, font and frame the text
// starts with already applied to `start`. Fills loc_char_decoration and glob_t_line_origin.
struct vgl_rich_text_start {
  std::int32_t foreground;
  std::int32_t background;
  std::uint8_t bits;
  bool pending_left;
  bool pending_right;
};
vgl_rich_text_measure vgl_define_characters_decoration(const vgl_rich_text_copy& text, float x,
                                                       const vgl_rich_text_start& start);

#endif
