#ifndef VGL_TEXT_LAYOUT_LINE_TABLE_H
#define VGL_TEXT_LAYOUT_LINE_TABLE_H

// The per-line table of the context and the codes that split and break text into lines.

#include <cstdint>
#include <span>

#include "layout/glyph_metrics.h"
#include "state/text_state.h"

using vgl_line_table = std::span<vgl_text_line, kVglTextLineTableSize>;

inline constexpr std::uint16_t kVglLineFeed = 10;
inline constexpr std::uint16_t kVglCarriageReturn = 13;

// True when `code` equals one of the first `count` entries (at most the list's capacity).
bool vgl_separator_matches(const vgl_separator_list& list, std::uint16_t code);

// The codes of one table entry.
inline vgl_codes vgl_line_codes(const vgl_text_line& line) {
  return {line.first, static_cast<std::size_t>(line.code_count)};
}

#endif
