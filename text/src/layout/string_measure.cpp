/*
 * Gives raw pointer-and-count callers the font measurements: each looks the font up by index,
 * takes the current context's text scale and forwards to the measure functions; mth_strlen finds a
 * zero-terminated length under a cap.
 */
#include "layout/string_measure.h"

#include "glyphs/text_context.h"
#include "layout/measure.h"
#include "vgl/font.h"

namespace {

// The result is dereferenced unchecked, so vex_get_font must return a font for every index passed
// here.
const vgl_font& font_at(std::int32_t index) { return *vex_get_font(static_cast<std::uint32_t>(index)); }

vgl_codes codes_of(const std::uint16_t* codes, std::uint32_t count) { return {codes, count}; }

}  // namespace

float str_get_string_width(const std::uint16_t* codes, std::uint32_t count, std::int32_t font_index,
                           std::uint8_t last_ink) {
  // Widths use only the x scale; any non-zero last_ink counts the final code by its ink width.
  return vgl_measure_width(font_at(font_index), codes_of(codes, count), vgl_current_text_scale(vgl_state()).x,
                           last_ink != 0);
}

float str_get_string_height(const std::uint16_t* codes, std::uint32_t count, std::int32_t font_index) {
  return vgl_measure_height(font_at(font_index), codes_of(codes, count),
                            vgl_current_text_scale(vgl_state()).y);
}

float str_get_string_advance(const std::uint16_t* codes, std::uint32_t count, std::int32_t font_index,
                             std::uint8_t vertical) {
  const vgl_text_scale scale = vgl_current_text_scale(vgl_state());
  const vgl_codes span = codes_of(codes, count);
  // vertical 0 compares advances at the x scale; any other value compares line gaps at the y
  // scale.
  return vertical == 0 ? vgl_measure_widest_advance(font_at(font_index), span, scale.x)
                       : vgl_measure_line_gap(font_at(font_index), span, scale.y);
}

std::uint32_t mth_strlen(const std::uint16_t* codes, std::uint32_t max) {
  std::uint32_t length = 0;
  // At most max codes are read, e.g. {7, 9, 0} with max 5 gives 2.
  while (length < max && codes[length] != 0) {
    ++length;
  }
  return length;
}
