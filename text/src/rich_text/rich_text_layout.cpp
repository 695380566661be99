/*
 * Walks a rich-text run once, recording per character position the decoration bits and colours
 * into loc_char_decoration, and each line's aligned origin through vgl_line_origin. The walker
 * calls command, character, carriage_return and line_feed in text order. Font, underline and
 * strike commands always act; colour, frame and inverse commands act only with rich text enabled.
 * The gathered maxima set the decoration offsets, and the function returns the last line index and
 * the tallest height.
 */
#include "rich_text/rich_text_layout.h"

#include <algorithm>

#include "glyphs/text_context.h"
#include "vgl/font.h"

vgl_rich_text_decoration loc_char_decoration;
std::array<float, kVglRichTextLineOrigins> glob_t_line_origin;

namespace {

// Sentinels that any font's underline position beats through max and any strikeout position beats
// through min.
constexpr float kNoUnderline = -100.0f;
constexpr float kNoStrikeout = 100.0f;
constexpr std::uint32_t kNoCharacter = 0;  // positions start at 1
constexpr float kTopLineRise = 2.0f;       // font units above the tallest glyph

// The walker's state while the definition pass runs.
struct rich_text_definition {
  const vgl_statemachine& sm;
  float x;
  float align_x;
  vgl_text_scale scale;
  bool attributes;  // the colour, frame, inverse and bold commands act

  std::int32_t foreground;
  std::int32_t background;
  // The background in force when inverse video began, restored when it ends.
  std::int32_t background_before_inverse = kVglNoColour;
  bool inverse = false;
  std::uint8_t bits;
  // The next character receives a left edge.
  bool pending_left;
  // A right edge waiting for the last character before the next frame change or the end of the
  // text.
  bool pending_right;
  std::uint32_t last_character = kNoCharacter;
  std::uint32_t line = 0;
  float line_width = 0.0f;
  float largest_height = 0.0f;
  float largest_underline = kNoUnderline;
  float smallest_strikeout = kNoStrikeout;
  float largest_line_gap = 0.0f;

  bool colour_valid(std::uint16_t index) const { return index < sm.resources.color_count; }

  // The origin moves left by align_x times the line width, e.g. factor 0.5 and width 40 give x -
  // 20.
  void close_line() { vgl_line_origin(line) = x - align_x * line_width; }

  void mark_last_character(std::uint8_t bit) {
    // With no character recorded yet, a right edge is dropped.
    if (last_character != kNoCharacter) {
      loc_char_decoration.positions[last_character].bits |= bit;
    }
  }

  // Line feeds neither close a line nor change its width; only carriage returns start a new
  // origin.
  void line_feed() {}

  void carriage_return() {
    close_line();
    ++line;
    line_width = 0.0f;
  }

  void set_colour(bool foreground_command, std::uint16_t index) {
    if (!colour_valid(index)) {
      return;
    }
    // In inverse video the two commands exchange their roles.
    (foreground_command != inverse ? foreground : background) = index;
  }

  void frame_bits(std::uint16_t b) {
    // A pending right edge goes on the last character before the new frame bits take effect.
    if (pending_right) {
      mark_last_character(kVglDecorationRight);
      pending_right = false;
    }
    // Only top and bottom come from the argument; underline and strike bits are kept.
    bits = static_cast<std::uint8_t>((bits & ~(kVglDecorationTop | kVglDecorationBottom)) |
                                     (b & (kVglDecorationTop | kVglDecorationBottom)));
    pending_left = (b & kVglDecorationLeft) != 0;
    pending_right = (b & kVglDecorationRight) != 0;
  }

  // Font, underline and strike commands act even with attributes off.
  void command(std::uint8_t c, std::uint16_t argument) {
    switch (c) {
      case kVglRichFont:
        vexSelectFont(argument);
        return;
      case kVglRichUnderlineOn:
        bits |= kVglDecorationUnderline;
        return;
      case kVglRichUnderlineOff:
        bits &= ~kVglDecorationUnderline;
        return;
      case kVglRichStrikeOn:
        bits |= kVglDecorationStrike;
        return;
      case kVglRichStrikeOff:
        bits &= ~kVglDecorationStrike;
        return;
      default:
        break;
    }
    if (!attributes) {
      return;
    }
    switch (c) {
      case kVglRichForeground:
      case kVglRichBackground:
        set_colour(c == kVglRichForeground, argument);
        return;
      case kVglRichFrameBits:
        frame_bits(argument);
        return;
      case kVglRichFrameOn:
        bits |= kVglDecorationTop | kVglDecorationBottom;
        pending_left = true;
        return;
      case kVglRichFrameOff:
        // Frame off clears the frame bits and puts the right edge on the last character so far.
        bits &= ~kVglDecorationFrame;
        pending_left = false;
        pending_right = false;
        mark_last_character(kVglDecorationRight);
        return;
      case kVglRichInverseOn:
        // A repeated inverse-on is ignored, so the saved background stays the one from before the
        // first.
        if (!inverse) {
          background_before_inverse = background;
          std::swap(foreground, background);
          inverse = true;
        }
        return;
      case kVglRichInverseOff:
        if (inverse) {
          // The background slot holds the foreground from before inverse, or one set by a
          // foreground command during inverse, and it becomes the foreground again.
          foreground = background;
          background = background_before_inverse;
          inverse = false;
        }
        return;
      default:
        return;  // bold acts when drawing; other commands are ignored
    }
  }

  void character(std::uint32_t position, std::uint16_t code, bool last) {
    vgl_char_decoration& d = loc_char_decoration.positions[position];
    d.bits = bits;
    if (pending_left) {
      d.bits |= kVglDecorationLeft;
      pending_left = false;
    }
    // Here the right edge goes only on a character passed as last; otherwise it waits for a frame
    // command or the end.
    if (pending_right && last) {
      d.bits |= kVglDecorationRight;
    }
    d.background = background;
    d.foreground = foreground;
    last_character = position;

    const vgl_font& font = vgl_current_font(sm);
    const vgl_glyph& glyph = vgl_glyph_of(font, code);
    // Underline, strikeout and line-gap values stay in font units and are scaled once at the end;
    // height is scaled per glyph.
    largest_underline = std::max(largest_underline, font.underline_position);
    smallest_strikeout = std::min(smallest_strikeout, font.strikeout_position);
    largest_height = std::max(largest_height, glyph.height * scale.y);
    largest_line_gap = std::max(largest_line_gap, glyph.line_gap);
    // Example: advances 8 and 8, last ink width 6, scale 1 give 22.
    line_width += (last ? glyph.width : glyph.advance) * scale.x;
  }
};

}  // namespace

vgl_rich_text_measure vgl_define_characters_decoration(const vgl_rich_text_copy& text, float x,
                                                       const vgl_rich_text_start& start) {
  const vgl_statemachine& sm = vgl_state();
  // Only the positions of this text (1..length) are read back.
  std::fill_n(loc_char_decoration.positions.begin(), text.length + 1,
              vgl_char_decoration{0, kVglNoColour, start.foreground});
  // Positional: the values follow the member order, and the fields after pending_right keep their
  // defaults.
  rich_text_definition d{sm,
                         x,
                         sm.text.align_factor_x,
                         vgl_current_text_scale(sm),
                         sm.text.rich_text_enabled != 0,
                         start.foreground,
                         start.background,
                         kVglNoColour,
                         false,
                         start.bits,
                         start.pending_left,
                         start.pending_right};
  vgl_walk_rich_text(text, vgl_rich_text_reading::kDecoded, d.attributes, d);
  // A frame still open at the end puts its right edge on the last character.
  if (d.pending_right) {
    d.mark_last_character(kVglDecorationRight);
  }
  // No carriage return ends the final line, so its origin is set here.
  d.close_line();
  // Decoration lines follow the glyphs at the text scale of the current viewport.
  const float e = d.scale.y;
  loc_char_decoration.strike_offset = d.smallest_strikeout * e;
  loc_char_decoration.underline_offset = d.largest_underline * e;
  // The top line rises kTopLineRise font units, scaled, above the tallest glyph height, which is
  // already scaled.
  loc_char_decoration.top_offset = kTopLineRise * e + d.largest_height;
  loc_char_decoration.bottom_depth = d.largest_line_gap * e;
  // line counts the carriage returns, e.g. two give 2, the index of the last line.
  return {d.line, d.largest_height};
}
