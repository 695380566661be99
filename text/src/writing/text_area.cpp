/*
 * Writes text wrapped into a rectangle given by two corners. The caller's bytes or Unicode codes
 * are stored in the shared buffer glob_us_string and broken into lines no wider than the
 * rectangle. The lines are then placed by the alignment codes. vgl_define_string_lines must run
 * before vgl_draw_string_lines, because it fills the line table and line count that the drawing
 * reads. The placed lines are handed to ogl_vgluWriteTextRuns in one call.
 */
#include "writing/text_area.h"

#include <algorithm>
#include <array>

#include "glyphs/text_context.h"
#include "layout/code_buffer.h"
#include "layout/line_break.h"
#include "layout/line_placement.h"
#include "layout/string_measure.h"
#include "vgl/errors.h"
#include "vgl/font.h"
#include "vgl/math.h"
#include "vgl/text.h"
#include "writing/render_steps.h"

namespace {

// The area's two opposite corners, in either order; write_text_area passes the smaller and larger
// of each coordinate on.
struct area_corners {
  float x1;
  float y1;
  float x2;
  float y2;
};

// The text area keeps the caller's vertical alignment: its line walk draws every line
// bottom-aligned on its own baseline.
class vertical_alignment_guard {
 public:
  // Saves the vertical alignment factor and code; the destructor puts them back after
  // vgl_draw_string_lines has zeroed them.
  vertical_alignment_guard()
      : text_(vgl_state().text), factor_(text_.align_factor_y), code_(text_.align_code_y) {}
  ~vertical_alignment_guard() {
    text_.align_factor_y = factor_;
    text_.align_code_y = code_;
  }
  vertical_alignment_guard(const vertical_alignment_guard&) = delete;
  vertical_alignment_guard& operator=(const vertical_alignment_guard&) = delete;

 private:
  vgl_text_state& text_;
  float factor_;
  std::uint8_t code_;
};

template <typename Store>
void write_text_area(const area_corners& c, Store&& store) {
  const float width = mth_norm(c.x1, c.y1, c.x2, c.y1);
  const float height = mth_norm(c.x1, c.y1, c.x1, c.y2);
  vertical_alignment_guard alignment;
  vgl_text_call_frame frame;
  // The text is stored before the primitive check, so text requested between vglBegin and vglEnd
  // is still decoded and then dropped without an error.
  const std::uint32_t stored = store(glob_us_string);
  const std::uint32_t count = mth_strlen(glob_us_string.data(), stored);
  if (!vgl_text_may_draw()) {
    return;
  }
  // Fills text.lines and text.line_count, which the call below reads back.
  vgl_define_string_lines(glob_us_string.data(), count, width);
  const vgl_text_state& text = vgl_state().text;
  vgl_draw_string_lines(std::min(c.x1, c.x2), std::min(c.y1, c.y2), std::max(c.x1, c.x2),
                        std::max(c.y1, c.y2), height, count, text.selected_font_index, text.line_count);
}

}  // namespace

void vgl_define_string_lines(const std::uint16_t* codes, std::uint32_t count, float area_width) {
  vgl_statemachine& sm = vgl_state();
  vgl_text_state& text = sm.text;
  const vgl_font& font = *vex_get_font(static_cast<std::uint32_t>(text.selected_font_index));
  const vgl_line_breaking rules{font, vgl_current_text_scale(sm).x, text.word_separators,
                                text.line_separators};
  text.line_count = vgl_break_into_lines({codes, count}, area_width, rules, text.lines);
}

void vgl_draw_string_lines(float x_min, float y_min, float x_max, float y_max, float area_height,
                           std::uint32_t count, std::int32_t font_index, std::uint32_t line_count) {
  vgl_text_state& text = vgl_state().text;
  const float height = str_get_string_height(glob_us_string.data(), count, font_index);
  const float gap = str_get_string_advance(glob_us_string.data(), count, font_index, 1);
  const vgl_area_frame frame = vgl_place_area_lines({x_min, y_min, x_max, y_max, area_height}, line_count,
                                                    height, gap, text.align_code_x, text.align_code_y);
  // Zeroed only after the placement has used the caller's vertical code, so each run is drawn
  // bottom-aligned on the baseline the placement gave it.
  text.align_factor_y = 0.0f;
  text.align_code_y = 0;
  // A line count beyond the line table is cut to the table's size.
  const std::uint32_t lines = std::min<std::uint32_t>(line_count, text.lines.size());
  std::array<vgl_placed_run, kVglTextLineTableSize> runs;
  std::size_t run_count = 0;
  vgl_walk_area_lines(std::span<const vgl_text_line>(text.lines.data(), lines), frame,
                      [&](const vgl_text_line& line, float x, float y) {
                        runs[run_count++] = {x, y, line.first, static_cast<std::uint32_t>(line.code_count)};
                      });
  // All lines go in one call, so runs that can share a glyph batch are drawn in one render step.
  ogl_vgluWriteTextRuns(std::span<const vgl_placed_run>(runs.data(), run_count));
}

extern "C" void vgluWriteTextArea(float x1, float y1, float x2, float y2, const char* string,
                                  std::int32_t length) {
  if (!vgl_has_context()) {
    return;
  }
  // A null string or negative length sets the error with argument 0 and draws nothing; without a
  // context the call returns with no error at all.
  if (string == nullptr || length < 0) {
    vexSetError(VGL_ERR_WRITE_TEXT_AREA, 0);
    return;
  }
  // Separators stay in the stored codes so the line breaking can still find word and line
  // boundaries.
  write_text_area({x1, y1, x2, y2}, [&](vgl_code_buffer& buffer) {
    const vgl_text_state& text = vgl_state().text;
    return vgl_store_decoded_keeping_separators(buffer, string, static_cast<std::uint32_t>(length),
                                                text.word_separators, text.line_separators);
  });
}

extern "C" void vgluWriteTextAreaUnicode(float x1, float y1, float x2, float y2, const std::int32_t* codes,
                                         std::int32_t count) {
  if (!vgl_has_context()) {
    return;
  }
  if (!vgl_unicode_arguments_valid(codes, count)) {
    vexSetError(VGL_ERR_WRITE_TEXT_AREA_UNICODE, 0);
    return;
  }
  write_text_area({x1, y1, x2, y2}, [&](vgl_code_buffer& buffer) {
    return vgl_store_unicode(buffer, codes, static_cast<std::uint32_t>(count));
  });
}
