// Text bounds: the box a multi-line text, a text area, a rich text or a number will occupy,
// from the largest metrics of the text rather than its exact ink.

#include <algorithm>
#include <array>
#include <cmath>

#include "drawing/text_support.h"
#include "glyphs/text_context.h"
#include "layout/code_buffer.h"
#include "layout/line_split.h"
#include "layout/string_measure.h"
#include "numbers/digit_strings.h"
#include "rich_text/rich_text_walk.h"
#include "state/statemachine.h"
#include "vgl/font.h"
#include "vgl/math.h"
#include "vgl/text_bounds.h"
#include "writing/text_area.h"

namespace {

constexpr std::uint16_t kLineFeed = 10;
constexpr float kOnGridTolerance = 1.0f / 1024.0f;
constexpr float kTopLineRise = 2.0f;  // font units: the rich-text top line above the tallest glyph

bool alignment_valid(std::int32_t code) { return code >= VGL_ALIGN_LEFT && code <= VGL_ALIGN_RIGHT; }

bool arguments_valid(const void* text, std::int32_t length, std::int32_t font, std::int32_t horizontal,
                     std::int32_t vertical) {
  return text != nullptr && length >= 0 && font >= 0 && alignment_valid(horizontal) &&
         alignment_valid(vertical);
}

// Fonts outside the table measure with the default font.
std::int32_t measured_font(std::int32_t font) {
  return static_cast<std::uint32_t>(font) < vgl_state().resources.font_count ? font : kVglNoFont;
}

float factor(std::int32_t code) { return static_cast<float>(code) * 0.5f; }

// Bitmap runs are drawn from an origin rounded to whole device pixels while the transformation
// neither rotates nor scales; the box of a bitmap font's text is rounded by the same rule at its
// corner, so that its edges lie on the pixel grid the ink is drawn on.
void snap_to_drawn_pixels(vgl_text_bounds& b) {
  if (vgl_current_font(vgl_state()).kind != VGL_FONT_KIND_BITMAP) {
    return;
  }
  const vgl_vertex corner = vgl_snap_run_origin(b.x_min, b.y_min);
  // A corner already on the grid, but for the rounding error of the transformation, stays
  // where the metrics put it.
  const auto moved = [](float d) { return std::fabs(d) < kOnGridTolerance ? 0.0f : d; };
  const float dx = moved(corner.x - b.x_min);
  const float dy = moved(corner.y - b.y_min);
  b.x_min += dx;
  b.x_max += dx;
  b.y_min += dy;
  b.y_max += dy;
}

// Multi-line text over decoded codes.
void multiline_box(vgl_text_bounds& b, float x, float y, const std::uint16_t* codes, std::uint32_t count,
                   std::int32_t font, std::int32_t horizontal, std::int32_t vertical) {
  vgl_statemachine& sm = vgl_state();
  font = measured_font(font);
  const float h = str_get_string_height(codes, count, font);
  const float g = str_get_string_advance(codes, count, font, 1);
  const float a = str_get_string_advance(codes, count, font, 0);
  vexSelectFont(font);
  const vgl_split_result split = vgl_split_at_carriage_returns({codes, count}, sm.text.lines);
  std::int32_t longest = 0;
  for (std::uint32_t i = 0; i < split.entry_count; ++i) {
    const vgl_text_line& entry = sm.text.lines[i];
    const auto feeds = std::count(entry.first, entry.first + entry.code_count, kLineFeed);
    longest = std::max(longest, entry.code_count - static_cast<std::int32_t>(feeds));
  }
  const std::uint32_t lines = 1 + split.line_feed_count;
  const float height = (g + h) * static_cast<float>(lines);
  switch (vertical) {
    case VGL_ALIGN_BOTTOM:
      b.y_min = y;
      b.y_max = y + height;
      break;
    case VGL_ALIGN_MIDDLE:
      b.y_max = y + height * 0.5f;
      b.y_min = b.y_max - height;
      break;
    default:
      b.y_max = y;
      b.y_min = y - height;
      break;
  }
  const float width = a * static_cast<float>(longest);
  b.x_min = x - factor(horizontal) * width;
  b.x_max = b.x_min + width;
  b.line_count = lines;
  snap_to_drawn_pixels(b);
}

template <typename Store>
void multiline_bounds(vgl_text_bounds* bounds, float x, float y, const void* text, std::int32_t length,
                      std::int32_t font, std::int32_t horizontal, std::int32_t vertical, Store&& store) {
  if (bounds == nullptr || !vgl_has_context()) {
    return;
  }
  *bounds = {};
  if (!arguments_valid(text, length, font, horizontal, vertical)) {
    return;
  }
  const std::uint32_t count =
      store(std::min<std::uint32_t>(static_cast<std::uint32_t>(length), kVglMaxLineCodes));
  multiline_box(*bounds, x, y, glob_us_string.data(), count, font, horizontal, vertical);
}

template <typename Store>
void area_bounds(vgl_text_bounds* bounds, float x1, float y1, float x2, float y2, const void* text,
                 std::int32_t length, std::int32_t font, std::int32_t horizontal, std::int32_t vertical,
                 Store&& store) {
  if (bounds == nullptr || !vgl_has_context()) {
    return;
  }
  if (!arguments_valid(text, length, font, horizontal, vertical)) {
    *bounds = {};
    return;
  }
  vgl_statemachine& sm = vgl_state();
  font = measured_font(font);
  const float area_width = mth_norm(x1, y1, x2, y1);
  const float area_height = mth_norm(x1, y1, x1, y2);
  const std::uint32_t stored =
      store(std::min<std::uint32_t>(static_cast<std::uint32_t>(length), kVglMaxAreaCodes));
  const std::uint32_t count = mth_strlen(glob_us_string.data(), stored);
  const float h = str_get_string_height(glob_us_string.data(), count, font);
  const float g = str_get_string_advance(glob_us_string.data(), count, font, 1);
  vgl_text_bounds& b = *bounds;
  b = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), 0};
  // The lines are broken as the area breaks them, in the font of vglIndexFonti.
  vgl_define_string_lines(glob_us_string.data(), count, area_width);
  const std::uint32_t lines = sm.text.line_count;
  const float height = (g + h) * static_cast<float>(lines);
  switch (vertical) {
    case VGL_ALIGN_BOTTOM:
      b.y_max = b.y_min + height;
      break;
    case VGL_ALIGN_MIDDLE:
      // Centred lines: from the first line's top down to the last line's gap below its
      // baseline, where the area draws them.
      b.y_max = b.y_min + area_height * 0.5f + height * 0.5f - g * 0.5f;
      b.y_min = b.y_max - height;
      break;
    default:
      b.y_min = b.y_max - height;
      break;
  }
  b.line_count = lines;
}

// The rich-text walk of the bounds: characters and arguments one byte each.
struct rich_text_extent {
  const vgl_statemachine& sm;
  float x;
  float align_x;
  vgl_text_scale scale;
  float line_width = 0.0f;
  float height = 0.0f;
  float line_gap = 0.0f;
  std::uint32_t line_feeds = 0;
  std::uint32_t lone_line_feeds = 0;  // not right after a carriage return: they move the pen down
  std::uint32_t carriage_returns = 0;
  bool after_carriage_return = false;
  bool any_line_closed = false;
  float x_min = 0.0f;
  float x_max = 0.0f;

  void close_line() {
    const float start = x - align_x * line_width;
    const float end = start + line_width;
    x_min = any_line_closed ? std::min(x_min, start) : start;
    x_max = any_line_closed ? std::max(x_max, end) : end;
    any_line_closed = true;
    line_width = 0.0f;
  }

  void line_feed() {
    ++line_feeds;
    lone_line_feeds += after_carriage_return ? 0 : 1;
    after_carriage_return = false;
  }

  void carriage_return() {
    close_line();
    ++carriage_returns;
    after_carriage_return = true;
  }

  void command(std::uint8_t c, std::uint16_t argument) {
    after_carriage_return = false;
    if (c == kVglRichFont) {
      vexSelectFont(argument);
    }
  }

  void character(std::uint32_t, std::uint16_t code, bool last) {
    after_carriage_return = false;
    const vgl_glyph& glyph = vgl_glyph_of(vgl_current_font(sm), code);
    line_width += (last ? glyph.width : glyph.advance) * scale.x;
    height = std::max(height, glyph.height * scale.y);
    line_gap = std::max(line_gap, glyph.line_gap * scale.y);
  }
};

using digit_codes = std::array<std::uint16_t, kVglDigitStringCapacity + 1>;

std::uint32_t codes_of(const vgl_digit_string& s, digit_codes& codes) {
  for (std::uint32_t i = 0; i < s.length; ++i) {
    codes[i] = static_cast<unsigned char>(s.bytes[i]);
  }
  codes[s.length] = 0;
  return s.length;
}

}  // namespace

extern "C" void vglGetTextMultilineBounds(vgl_text_bounds* bounds, float x, float y, const char* string,
                                          std::int32_t length, std::int32_t font, std::int32_t horizontal,
                                          std::int32_t vertical) {
  multiline_bounds(bounds, x, y, string, length, font, horizontal, vertical, [&](std::uint32_t limit) {
    return vgl_store_decoded_keeping_line_breaks(glob_us_string, string, limit);
  });
}

extern "C" void vglGetTextMultilineUnicodeBounds(vgl_text_bounds* bounds, float x, float y,
                                                 const std::int32_t* codes, std::int32_t count,
                                                 std::int32_t font, std::int32_t horizontal,
                                                 std::int32_t vertical) {
  const bool codes_valid = codes == nullptr || count < 0 || vgl_unicode_codes_valid(codes, count);
  multiline_bounds(bounds, x, y, codes_valid ? codes : nullptr, count, font, horizontal, vertical,
                   [&](std::uint32_t limit) { return vgl_store_unicode(glob_us_string, codes, limit); });
}

extern "C" void vglGetTextAreaBounds(vgl_text_bounds* bounds, float x1, float y1, float x2, float y2,
                                     const char* string, std::int32_t length, std::int32_t font,
                                     std::int32_t horizontal, std::int32_t vertical) {
  area_bounds(bounds, x1, y1, x2, y2, string, length, font, horizontal, vertical, [&](std::uint32_t limit) {
    const vgl_text_state& text = vgl_state().text;
    return vgl_store_decoded_keeping_separators(glob_us_string, string, limit, text.word_separators,
                                                text.line_separators);
  });
}

extern "C" void vglGetTextAreaUnicodeBounds(vgl_text_bounds* bounds, float x1, float y1, float x2, float y2,
                                            const std::int32_t* codes, std::int32_t count, std::int32_t font,
                                            std::int32_t horizontal, std::int32_t vertical) {
  const bool codes_valid = codes == nullptr || count < 0 || vgl_unicode_codes_valid(codes, count);
  area_bounds(bounds, x1, y1, x2, y2, codes_valid ? codes : nullptr, count, font, horizontal, vertical,
              [&](std::uint32_t limit) { return vgl_store_unicode(glob_us_string, codes, limit); });
}

extern "C" void vglGetRichTextBounds(vgl_text_bounds* bounds, float x, float y, const char* string,
                                     std::int32_t length, std::int32_t font, std::int32_t horizontal,
                                     std::int32_t vertical) {
  if (bounds == nullptr || !vgl_has_context()) {
    return;
  }
  *bounds = {};
  if (!arguments_valid(string, length, font, horizontal, vertical)) {
    return;
  }
  static vgl_rich_text_copy text;
  vgl_copy_rich_text(string, length, text);
  const vgl_statemachine& sm = vgl_state();
  vexSelectFont(measured_font(font));
  rich_text_extent extent{sm, x, factor(horizontal), vgl_current_text_scale(sm)};
  vgl_walk_rich_text(text, vgl_rich_text_reading::kBytes, sm.text.rich_text_enabled != 0, extent);
  extent.close_line();

  // The lines as the drawing places them: carriage returns place the block, every line
  // break moves down one pitch; the decoration lines reach the line gap below the last
  // baseline and two font units above the tallest glyph.
  const float h = extent.height;
  const float g = extent.line_gap;
  const float pitch = g + h;
  const float fv = factor(vertical);
  const auto returns = static_cast<float>(extent.carriage_returns);
  const float first_baseline =
      extent.carriage_returns > 0 ? y + (pitch * (1.0f - fv) * returns - h * fv) : y - h * fv;
  const auto breaks = static_cast<float>(extent.carriage_returns + extent.lone_line_feeds);
  bounds->x_min = extent.x_min;
  bounds->x_max = extent.x_max;
  bounds->y_min = first_baseline - (pitch * breaks + g);
  bounds->y_max = first_baseline + kTopLineRise * extent.scale.y + h;
  bounds->line_count = extent.line_feeds + 1;
}

extern "C" void vglGetFloatBounds(vgl_text_bounds* bounds, float x, float y, float value,
                                  const vglu_float_format* format, std::int32_t font, std::int32_t horizontal,
                                  std::int32_t vertical, std::int32_t second_font) {
  if (bounds == nullptr || !vgl_has_context()) {
    return;
  }
  if (format == nullptr) {
    *bounds = {};
    return;
  }
  // The builder checks the format on its own copy: the caller's record is not written.
  const vgl_digit_strings text = vgl_build_digit_strings(*format, value);
  if (text.out_of_range) {
    font = kVglNoFont;  // written as 0 in the default font
    second_font = kVglNoFont;
  }
  digit_codes first{};
  digit_codes second{};
  const std::uint32_t n1 = codes_of(text.first, first);
  const std::uint32_t n2 = codes_of(text.second, second);
  if (n1 == 0 || n2 == 0) {
    const bool only_second = n2 != 0;
    const digit_codes& codes = only_second ? second : first;
    const std::uint32_t count = only_second ? n2 : n1;
    const std::int32_t measured = only_second ? second_font : font;
    *bounds = {};
    if (alignment_valid(horizontal) && alignment_valid(vertical) && measured >= 0) {
      // Measured from the shared code buffer: the line table keeps pointers into it.
      std::copy(codes.begin(), codes.begin() + count + 1, glob_us_string.begin());
      multiline_box(*bounds, x, y, glob_us_string.data(), count, measured, horizontal, vertical);
    }
    return;
  }
  const vgl_text_state& t = vgl_state().text;
  const float w1 = str_get_string_width(first.data(), n1, font, 0);
  const float w2 = str_get_string_width(second.data(), n2, second_font, 1);
  const float h1 = str_get_string_height(first.data(), n1, font);
  const float h2 = str_get_string_height(second.data(), n2, second_font);
  bounds->x_min = x - factor(t.align_code_x) * (w1 + w2);
  bounds->x_max = bounds->x_min + w1 + w2;
  bounds->y_min = y - factor(t.align_code_y) * h1;
  bounds->y_max = bounds->y_min + std::max(h1, h2);
}
