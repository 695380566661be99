#ifndef VGL_TEXT_LAYOUT_LINE_BREAK_H
#define VGL_TEXT_LAYOUT_LINE_BREAK_H

// Text areas: breaks text into lines no wider than the area, after a word separator where
// one is available, and at every line separator.

#include "layout/line_table.h"

struct vgl_line_breaking {
  const vgl_font& font;  // widths are full advances in this font
  float sx;
  const vgl_separator_list& word_separators;
  const vgl_separator_list& line_separators;
};

// Fills `table` from its start and returns the number of lines (at most 256). A line whose
// first code alone is wider than `area_width` is empty and consumes nothing, so such a text
// fills the whole table with empty lines. Word separators stay at the end of the line they
// end; line separators belong to no line (a 13 10 or 10 13 pair counts as one).
std::uint32_t vgl_break_into_lines(vgl_codes codes, float area_width, const vgl_line_breaking& rules,
                                   vgl_line_table table);

#endif
