/*
 * A code matches when it is among the list's first count codes, with count capped at the list's
 * capacity.
 */
#include "layout/line_table.h"

#include <algorithm>

bool vgl_separator_matches(const vgl_separator_list& list, std::uint16_t code) {
  const std::size_t count = std::min<std::size_t>(list.count, list.codes.size());
  return std::find(list.codes.begin(), list.codes.begin() + count, code) != list.codes.begin() + count;
}
