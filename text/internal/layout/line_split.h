#ifndef VGL_TEXT_LAYOUT_LINE_SPLIT_H
#define VGL_TEXT_LAYOUT_LINE_SPLIT_H

// Multi-line text: carriage returns split the text into entries, each laid out from the
// aligned x again; line feeds stay inside their entry and only move the pen down.

#include "layout/line_table.h"

struct vgl_split_result {
  std::uint32_t entry_count;      // 1..256 for a non-empty text
  std::uint32_t line_feed_count;  // every code 10 of the text
};

// A code 13 ends the current entry and belongs to none; the next entry starts after it. The
// last of the 256 entries takes the rest of the text, 13s included.
vgl_split_result vgl_split_at_carriage_returns(vgl_codes codes, vgl_line_table table);

#endif
