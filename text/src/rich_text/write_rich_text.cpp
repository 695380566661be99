// vgluWriteRichText: the call frame, the render step that saves and restores the appearance,
// and the drawing pass that places every character of the definition pass with its
// background, glyph, bold copies and decoration lines.

#include <GL/gl.h>

#include <array>

#include "drawing/appearance_scope.h"
#include "drawing/text_support.h"
#include "glyphs/glyph_drawing.h"
#include "glyphs/text_context.h"
#include "rich_text/rich_text_layout.h"
#include "state/statemachine.h"
#include "vgl/appearance.h"
#include "vgl/errors.h"
#include "vgl/primitives.h"
#include "vgl/rich_text.h"
#include "writing/render_steps.h"

namespace {

constexpr float kBoldOffset = 0.12f;  // drawing units
constexpr std::array<std::array<float, 2>, 4> kBoldCopies = {{{-kBoldOffset, -kBoldOffset},
                                                              {-kBoldOffset, kBoldOffset},
                                                              {kBoldOffset, kBoldOffset},
                                                              {kBoldOffset, -kBoldOffset}}};
constexpr std::int32_t kDecorationLineWidth = 0;
constexpr std::int32_t kOpaque = 255;
constexpr std::int32_t kLargestFrameBits = 255;

bool is_bitmap_font(const vgl_font& font) { return font.kind == VGL_FONT_KIND_BITMAP; }

// Copy of the text colour's table entry (the last entry for an index outside the table).
vgl_color text_colour(const vgl_statemachine& sm) {
  const vgl_resource_state& r = sm.resources;
  if (r.colors == nullptr || r.color_count == 0) {
    return {0.0f, 0.0f, 0.0f, 1.0f};
  }
  const std::int32_t index = sm.text.text_color_index;
  const bool inside = index >= 0 && static_cast<std::uint32_t>(index) < r.color_count;
  return r.colors[inside ? static_cast<std::uint32_t>(index) : r.color_count - 1];
}

bool colour_valid(const vgl_statemachine& sm, std::int32_t index) {
  return index >= 0 && static_cast<std::uint32_t>(index) < sm.resources.color_count;
}

// Makes `index` the current colour and sends it to GL, inverted in inverse video.
void use_colour(vgl_statemachine& sm, std::int32_t index, bool inverted) {
  if (sm.appearance.color_index != index) {
    vglIndexColori(index);
  }
  vgl_set_inverse_video(inverted);
  vexUpdateColor(index);
}

// Consecutive bitmap glyphs in one colour are gathered into one glyph batch (one draw for each
// stretch of glyphs on one font page); the batch is drawn before anything else draws or the
// colour, inversion or font changes, so every glyph is drawn with the state it was placed in.
struct rich_text_drawing {
  vgl_statemachine& sm;
  vgl_text_scale scale;
  std::uint32_t slot;
  float pitch;
  float x;
  float y;
  std::uint32_t line = 0;
  bool after_carriage_return = false;
  bool bold = false;
  vgl_glyph_batch glyphs{};
  std::int32_t batched_colour = 0;
  bool batched_inverted = false;

  void line_feed() {
    if (!after_carriage_return) {
      y -= pitch;
    }
    after_carriage_return = false;
  }

  void carriage_return() {
    ++line;
    x = vgl_line_origin(line);
    y -= pitch;
    after_carriage_return = true;
  }

  void command(std::uint8_t c, std::uint16_t argument) {
    after_carriage_return = false;
    if (c == kVglRichFont) {
      glyphs.flush();
      vexSelectFont(argument);
    } else if (sm.text.rich_text_enabled != 0 && (c == kVglRichBoldOn || c == kVglRichBoldOff)) {
      bold = c == kVglRichBoldOn;
    }
  }

  void draw_background(float width, std::int32_t colour) {
    const vgl_rich_text_decoration& d = loc_char_decoration;
    use_colour(sm, colour, false);
    vglDisable(VGL_POLYGON_SMOOTH);
    vglBegin(VGL_POLYGON);
    vglVertex2f(x, y - d.bottom_depth);
    vglVertex2f(x, y + d.top_offset);
    vglVertex2f(x + width, y + d.top_offset);
    vglVertex2f(x + width, y - d.bottom_depth);
    vglEnd();
  }

  void draw_glyph(const vgl_font& font, const vgl_glyph& glyph, float gx, float gy, std::int32_t colour) {
    if (is_bitmap_font(font)) {
      vex_fonts_draw_bitmap_character(glyphs, font, glyph, gx, gy, slot, scale, false);
    } else {
      vex_fonts_draw_stroke_character(font, glyph, gx, gy, scale, sm.text.font_line_width_index, colour,
                                      false);
    }
  }

  void draw_decoration(float width, std::uint8_t bits) {
    const vgl_rich_text_decoration& d = loc_char_decoration;
    const std::int32_t saved_width = sm.appearance.line_width_index;
    vglIndexLineWidthi(kDecorationLineWidth);
    const float top = y + d.top_offset;
    const float bottom = y - d.bottom_depth;
    const auto segment = [](float x0, float y0, float x1, float y1) {
      vglBegin(VGL_LINES);
      vglVertex2f(x0, y0);
      vglVertex2f(x1, y1);
      vglEnd();
    };
    if ((bits & kVglDecorationUnderline) != 0) {
      segment(x, y + d.underline_offset, x + width, y + d.underline_offset);
    }
    if ((bits & kVglDecorationStrike) != 0) {
      segment(x, y + d.strike_offset, x + width, y + d.strike_offset);
    }
    if ((bits & kVglDecorationTop) != 0) {
      segment(x, top, x + width, top);
    }
    if ((bits & kVglDecorationBottom) != 0) {
      segment(x, bottom, x + width, bottom);
    }
    if ((bits & kVglDecorationLeft) != 0) {
      segment(x, bottom, x, top);
    }
    if ((bits & kVglDecorationRight) != 0) {
      segment(x + width, bottom, x + width, top);
    }
    vglIndexLineWidthi(saved_width);
  }

  void character(std::uint32_t position, std::uint16_t code, bool) {
    after_carriage_return = false;
    const vgl_char_decoration& d = loc_char_decoration.positions[position];
    const vgl_font& font = vgl_current_font(sm);
    const vgl_glyph& glyph = vgl_glyph_of(font, code);
    const float width = glyph.advance * scale.x;
    // Inverse video without a background: the foreground went to the background, and the
    // glyph takes its inverted colour.
    const bool inverted = d.foreground == kVglNoColour;
    const std::int32_t colour =
        !inverted ? d.foreground : (d.background != kVglNoColour ? d.background : sm.text.text_color_index);
    if (d.background != kVglNoColour || colour != batched_colour || inverted != batched_inverted ||
        !is_bitmap_font(font)) {
      glyphs.flush();
    }
    batched_colour = colour;
    batched_inverted = inverted;
    if (d.background != kVglNoColour) {
      draw_background(width, d.background);
    }
    use_colour(sm, colour, inverted);
    if (is_bitmap_font(font)) {
      vexEnable(GL_TEXTURE_2D);
      vexEnable(GL_BLEND);
    } else {
      vexDisable(GL_TEXTURE_2D);
      vexDisable(GL_BLEND);
    }
    draw_glyph(font, glyph, x, y, colour);
    if (bold) {
      for (const auto& offset : kBoldCopies) {
        draw_glyph(font, glyph, x + offset[0], y + offset[1], colour);
      }
    }
    if (d.bits != 0) {
      glyphs.flush();
      draw_decoration(width, d.bits);
    }
    x += width;
  }
};

// The colour, background, font and frame a text starts with: the current colour, unless the
// context's default rich-text attributes say otherwise.
vgl_rich_text_start apply_default_attributes(vgl_statemachine& sm) {
  const vgl_rich_text_defaults& defaults = sm.text.rich_text_defaults;
  vgl_rich_text_start start{sm.appearance.color_index, kVglNoColour, 0, false, false};
  if (colour_valid(sm, defaults.foreground_color)) {
    start.foreground = defaults.foreground_color;
    vglIndexColori(start.foreground);
    vexUpdateColor(start.foreground);
  }
  if (colour_valid(sm, defaults.background_color)) {
    start.background = defaults.background_color;
  }
  if (defaults.frame_bits >= 0 && defaults.frame_bits <= kLargestFrameBits) {
    start.bits = static_cast<std::uint8_t>(defaults.frame_bits & (kVglDecorationTop | kVglDecorationBottom));
    start.pending_left = (defaults.frame_bits & kVglDecorationLeft) != 0;
    start.pending_right = (defaults.frame_bits & kVglDecorationRight) != 0;
  }
  if (defaults.font >= 0 && sm.resources.font_count > 0) {
    vexSelectFont(defaults.font);
  }
  return start;
}

void glf_write_attributed_rich_text(float x, float y, const vgl_rich_text_copy& text, std::uint32_t slot,
                                    const vgl_color& colour) {
  vgl_statemachine& sm = vgl_state();
  const vgl_undashed_scope solid;  // text is never dashed
  vexColor4fv(&colour.red);
  const vgl_rich_text_start start = apply_default_attributes(sm);
  const std::int32_t starting_font = sm.text.current_font_index;

  const vgl_rich_text_measure measure = vgl_define_characters_decoration(text, x, start);

  // The lines go down from the first baseline by one pitch each; the vertical alignment
  // places the whole block.
  const float h = measure.largest_height;
  const float pitch = loc_char_decoration.bottom_depth + h;
  const float v = sm.text.align_factor_y;
  const auto lines = static_cast<float>(measure.carriage_returns);
  const float first_baseline =
      measure.carriage_returns == 0 ? y - v * h : y + pitch * (1.0f - v) * lines - v * h;
  vexSelectFont(starting_font);
  rich_text_drawing drawing{sm,    vgl_current_text_scale(sm), slot,
                            pitch, glob_t_line_origin[0],      first_baseline};
  vgl_walk_rich_text(text, vgl_rich_text_reading::kDecoded, sm.text.rich_text_enabled != 0, drawing);
  drawing.glyphs.flush();

  vgl_set_inverse_video(false);
}

// NOLINTNEXTLINE(readability-identifier-naming): named as the text layer's interface names it
void glfWriteAttributedComplexText(float x, float y, std::int32_t font, const char* string,
                                   std::int32_t length) {
  static vgl_rich_text_copy text;
  vgl_copy_rich_text(string, length, text);
  if (text.length == 0) {
    return;
  }
  vgl_statemachine& sm = vgl_state();
  const vgl_color colour = text_colour(sm);
  vexSelectFont(font);
  if (sm.appearance.halo_mode != VGL_HALO_OFF) {
    vgl_set_halo_mode(VGL_LINE_AT_HALO_WIDTH);  // no black halo pass for rich text
  }
  glf_write_attributed_rich_text(x, y, text, sm.text.width_slot_base, colour);
}

// NOLINTNEXTLINE(readability-identifier-naming): named as the text layer's interface names it
void ogl_vgluWriteRichText(float x, float y, const char* string, std::int32_t length) {
  vgl_statemachine& sm = vgl_state();
  const vgl_appearance_scope caller_appearance;
  vglTransparency8(kOpaque);
  vglDisable(VGL_TEXTURE);
  glfWriteAttributedComplexText(x, y, sm.text.selected_font_index, string, length);
}

}  // namespace

extern "C" void vgluWriteRichText(float x, float y, const char* string, std::int32_t length) {
  if (!vgl_has_context()) {
    return;
  }
  glob_t_line_origin.fill(0.0f);
  if (string == nullptr || length < 0) {
    vexSetError(VGL_ERR_WRITE_RICH_TEXT, 0);
    return;
  }
  vgl_statemachine& sm = vgl_state();
  const std::int32_t saved_colour = sm.appearance.color_index;
  const std::int32_t saved_font = sm.text.selected_font_index;
  vgl_text_call_frame frame;
  if (length > static_cast<std::int32_t>(kVglRichTextMaxBytes)) {
    vexSetError(VGL_ERR_WRITE_RICH_TEXT, length);
  }
  if (vgl_text_may_draw()) {
    ogl_vgluWriteRichText(x, y, string, length);
    vglIndexColori(saved_colour);
    vglIndexFonti(saved_font);
  }
}
