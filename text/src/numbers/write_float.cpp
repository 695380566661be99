// vgluWriteFloat: the two digit strings drawn with the single-line render step, the first in
// the font of vglIndexFonti, the second with the second-font attributes, on one baseline.

#include <array>

#include "layout/string_measure.h"
#include "numbers/digit_strings.h"
#include "state/statemachine.h"
#include "vgl/appearance.h"
#include "vgl/errors.h"
#include "vgl/font.h"
#include "vgl/numeric_text.h"
#include "writing/render_steps.h"

namespace {

using digit_codes = std::array<std::uint16_t, kVglDigitStringCapacity + 1>;

// Each byte of the digit text is one character code.
std::uint32_t codes_of(const vgl_digit_string& s, digit_codes& codes) {
  for (std::uint32_t i = 0; i < s.length; ++i) {
    codes[i] = static_cast<unsigned char>(s.bytes[i]);
  }
  codes[s.length] = 0;
  return s.length;
}

// What the call changes and puts back.
struct number_call_state {
  std::int32_t font_index;
  std::int32_t colour_index;
  std::int32_t font_line_width_index;
  std::int32_t second_font_index;
  float align_factor_x;
  float align_factor_y;
  std::uint8_t align_code_x;
  std::uint8_t align_code_y;
};

number_call_state save(const vgl_statemachine& sm) {
  const vgl_text_state& t = sm.text;
  return {t.selected_font_index, sm.appearance.color_index, t.font_line_width_index, t.second_font.font_index,
          t.align_factor_x,      t.align_factor_y,          t.align_code_x,          t.align_code_y};
}

void restore(vgl_statemachine& sm, const number_call_state& saved) {
  vglIndexColori(saved.colour_index);
  vglIndexFonti(saved.font_index);
  vglIndexFontLineWidthi(saved.font_line_width_index);
  vgl_text_state& t = sm.text;
  t.second_font.font_index = saved.second_font_index;
  t.align_factor_x = saved.align_factor_x;
  t.align_factor_y = saved.align_factor_y;
  t.align_code_x = saved.align_code_x;
  t.align_code_y = saved.align_code_y;
}

// The second font's colour, font and line width become the text attributes. A number out of
// range is written in the default font without the error vglIndexFonti would record for it.
void select_second_font(vgl_statemachine& sm, bool out_of_range) {
  const vgl_second_font_attributes second = sm.text.second_font;
  vglIndexColori(second.color_index);
  if (out_of_range) {
    sm.text.selected_font_index = kVglNoFont;
  } else {
    vglIndexFonti(second.font_index);
  }
  vglIndexFontLineWidthi(second.font_line_width_index);
}

void draw_number(vgl_statemachine& sm, float x, float y, const vgl_digit_strings& text) {
  digit_codes first{};
  digit_codes second{};
  const std::uint32_t n1 = codes_of(text.first, first);
  const std::uint32_t n2 = codes_of(text.second, second);
  vgl_text_state& t = sm.text;
  if (n1 != 0 && n2 != 0) {
    const float w1 = str_get_string_width(first.data(), n1, t.selected_font_index, 0);
    const float w2 = str_get_string_width(second.data(), n2, t.second_font.font_index, 1);
    const float h1 = str_get_string_height(first.data(), n1, t.selected_font_index);
    // The pair is aligned as a whole: both parts are then written left-aligned from x1.
    const float x1 = x - t.align_factor_x * (w1 + w2);
    t.align_factor_x = 0.0f;
    t.align_code_x = VGL_ALIGN_LEFT;
    ogl_vgluWriteText(x1, y, first.data(), n1);
    // The first part's baseline, whatever the vertical alignment: the second part is
    // written on it, bottom-aligned.
    const float baseline = y - t.align_factor_y * h1;
    t.align_factor_y = 0.0f;
    t.align_code_y = VGL_ALIGN_BOTTOM;
    select_second_font(sm, text.out_of_range);
    ogl_vgluWriteText(x1 + w1, baseline, second.data(), n2);
  } else if (n1 != 0) {
    ogl_vgluWriteText(x, y, first.data(), n1);
  } else if (n2 != 0) {
    select_second_font(sm, text.out_of_range);
    ogl_vgluWriteText(x, y, second.data(), n2);
  }
}

}  // namespace

extern "C" void vglSetSecondFontAttributes(std::int32_t colour, std::int32_t font, std::int32_t line_width) {
  if (vgl_has_context()) {
    vgl_state().text.second_font = {colour, font, line_width};
  }
}

extern "C" vgl_boolean vglu_write_float_detected_errors(vglu_float_format* format) {
  if (format == nullptr) {
    return 1;
  }
  if (!vgl_float_format_invalid(*format)) {
    return 0;
  }
  *format = vgl_corrected_float_format(*format);
  return 1;
}

extern "C" void vgluWriteFloat(float x, float y, float value, vglu_float_format* format) {
  if (!vgl_has_context()) {
    return;
  }
  if (format == nullptr) {
    vexSetError(VGL_ERR_WRITE_FLOAT, 0);
    return;
  }
  vgl_statemachine& sm = vgl_state();
  const number_call_state saved = save(sm);
  if (vglu_write_float_detected_errors(format) != 0) {
    vexSetError(VGL_ERR_WRITE_FLOAT, 0);
  }
  vgl_text_call_frame frame;
  const vgl_digit_strings text = vgl_build_digit_strings(*format, value);
  if (!vgl_text_may_draw()) {
    return;  // text inside a primitive is not drawn
  }
  if (text.out_of_range) {
    sm.text.selected_font_index = kVglNoFont;
    sm.text.second_font.font_index = kVglNoFont;
  }
  draw_number(sm, x, y, text);
  restore(sm, saved);
}
