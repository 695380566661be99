#ifndef VGL_TEXT_LAYOUT_LINE_PLACEMENT_H
#define VGL_TEXT_LAYOUT_LINE_PLACEMENT_H

// Where the lines of multi-line text and of text areas go. The pitch between two baselines
// is the tallest glyph plus the largest line gap of the whole text.

#include <span>
#include <utility>

#include "layout/line_table.h"

// Vertical alignment codes (0 bottom, 1 middle, 2 top) and their factors (0, 0.5, 1).
struct vgl_vertical_alignment {
  float factor;
  std::uint8_t code;
};

struct vgl_multiline_frame {
  float first_baseline;
  float pitch;  // how far a line feed lowers the pen
};

// `height` and `gap`: tallest glyph and largest line gap of the whole text. A single entry
// without line feeds is aligned like single-line text.
vgl_multiline_frame vgl_place_multiline(float y, std::uint32_t entry_count, std::uint32_t line_feeds,
                                        float height, float gap, vgl_vertical_alignment alignment);

// Width of a multi-line entry for horizontal alignment: line feeds do not count; the final
// code counts with its ink width unless it is a line feed.
float vgl_multiline_entry_width(const vgl_font& font, vgl_codes entry, float sx);

// Pen walk of multi-line text: each non-empty entry starts at the aligned x; a line feed
// lowers the pen by the pitch and keeps its x; the next entry continues at the y reached.
// `draw(code, x, y)` draws one glyph and returns its advance. `start_run(x, y)` gives the
// pen where a run of glyphs starts (an entry's start, or the pen after a line feed) as a
// pair (x, y); the run continues from there.
template <typename DrawGlyph, typename StartRun>
void vgl_walk_multiline(std::span<const vgl_text_line> entries, float x, const vgl_multiline_frame& frame,
                        float align_factor_x, const vgl_font& font, float sx, DrawGlyph&& draw,
                        StartRun&& start_run) {
  float y = frame.first_baseline;
  for (const vgl_text_line& entry : entries) {
    const vgl_codes codes = vgl_line_codes(entry);
    const float aligned_x = x - align_factor_x * vgl_multiline_entry_width(font, codes, sx);
    // The unsnapped pen, and the offset of the current run's snapped origin from it.
    float pen_x = aligned_x;
    bool run_started = false;
    float run_dx = 0.0f;
    float run_y = y;
    for (std::uint16_t code : codes) {
      if (code == kVglLineFeed) {
        y -= frame.pitch;
        run_started = false;
        continue;
      }
      if (!run_started) {
        const auto [run_x, snapped_y] = start_run(pen_x, y);
        run_dx = run_x - pen_x;
        run_y = snapped_y;
        run_started = true;
      }
      pen_x += draw(code, pen_x + run_dx, run_y);
    }
  }
}

template <typename DrawGlyph>
void vgl_walk_multiline(std::span<const vgl_text_line> entries, float x, const vgl_multiline_frame& frame,
                        float align_factor_x, const vgl_font& font, float sx, DrawGlyph&& draw) {
  vgl_walk_multiline(entries, x, frame, align_factor_x, font, sx, draw, [](float pen_x, float pen_y) {
    return std::pair{pen_x, pen_y};
  });
}

// Lines of a text area: where the walk starts, which way it goes and how far it steps.
struct vgl_area_frame {
  float x;               // anchor of every line, aligned horizontally by the line drawing
  float first_baseline;  // of the first line drawn
  float step;            // added to the baseline after every line, empty ones included
  bool bottom_up;        // lines drawn from the last to the first
};

struct vgl_area_box {
  float x_min;
  float y_min;
  float x_max;
  float y_max;
  float height;  // the area height as measured from the caller's corners
};

vgl_area_frame vgl_place_area_lines(const vgl_area_box& box, std::uint32_t line_count, float height,
                                    float gap, std::uint8_t align_code_x, std::uint8_t align_code_y);

// Calls `draw(line, x, y)` for every non-empty line in drawing order.
template <typename DrawLine>
void vgl_walk_area_lines(std::span<const vgl_text_line> lines, const vgl_area_frame& frame, DrawLine&& draw) {
  float y = frame.first_baseline;
  const std::size_t count = lines.size();
  for (std::size_t i = 0; i < count; ++i) {
    const vgl_text_line& line = lines[frame.bottom_up ? count - 1 - i : i];
    if (line.code_count != 0) {
      draw(line, frame.x, y);
    }
    y += frame.step;
  }
}

#endif
