#include "layout/line_break.h"

namespace {

struct broken_line {
  std::size_t length;    // codes that belong to the line
  std::size_t consumed;  // codes to skip before the next line
};

float advance_of(const vgl_line_breaking& rules, std::uint16_t code) {
  return vgl_glyph_of(rules.font, code).advance * rules.sx;
}

// Codes to skip after a line of `length` codes: the line, and a line separator that ends it
// together with a different one right after it.
std::size_t consumed_after(vgl_codes rest, std::size_t length, const vgl_line_breaking& rules) {
  if (length >= rest.size() || !vgl_separator_matches(rules.line_separators, rest[length])) {
    return length;
  }
  std::size_t consumed = length + 1;
  if (consumed < rest.size() && rest[consumed] != rest[length] &&
      vgl_separator_matches(rules.line_separators, rest[consumed])) {
    ++consumed;
  }
  return consumed;
}

// The growing prefix is measured by adding each new advance to the previous sum, which gives
// exactly the left-to-right sum over the prefix without measuring it again.
broken_line next_line(vgl_codes rest, float area_width, const vgl_line_breaking& rules) {
  const std::size_t remaining = rest.size();
  bool at_line_separator = vgl_separator_matches(rules.line_separators, rest[0]);
  float width = at_line_separator ? 0.0f : advance_of(rules, rest[0]);
  std::size_t examined = 1;
  bool word_separator_seen = false;
  std::size_t last_word_separator = 0;
  while (area_width > width && !at_line_separator && examined <= remaining) {
    if (vgl_separator_matches(rules.word_separators, rest[examined - 1])) {
      word_separator_seen = true;
      last_word_separator = examined - 1;
    }
    if (examined == remaining) {
      ++examined;  // past the last code: the text is used up
      break;
    }
    const std::uint16_t next = rest[examined++];
    at_line_separator = vgl_separator_matches(rules.line_separators, next);
    if (!at_line_separator) {
      width += advance_of(rules, next);
    }
  }
  const std::size_t length =
      word_separator_seen && width > area_width ? last_word_separator + 1 : examined - 1;
  return {length, consumed_after(rest, length, rules)};
}

}  // namespace

std::uint32_t vgl_break_into_lines(vgl_codes codes, float area_width, const vgl_line_breaking& rules,
                                   vgl_line_table table) {
  std::uint32_t count = 0;
  std::size_t position = 0;
  while (count < table.size() && position < codes.size()) {
    const broken_line line = next_line(codes.subspan(position), area_width, rules);
    table[count++] = {codes.data() + position, static_cast<std::int32_t>(line.length), 0};
    position += line.consumed;
  }
  return count;
}
