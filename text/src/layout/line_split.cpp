/*
 * Cuts codes into table entries at carriage returns, which are dropped, and counts line feeds,
 * which stay inside their entries.
 */
#include "layout/line_split.h"

namespace {

void store(vgl_text_line& line, vgl_codes codes, std::size_t begin, std::size_t end) {
  line = {codes.data() + begin, static_cast<std::int32_t>(end - begin), 0};
}

}  // namespace

vgl_split_result vgl_split_at_carriage_returns(vgl_codes codes, vgl_line_table table) {
  vgl_split_result result{0, 0};
  std::size_t begin = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == kVglLineFeed) {
      ++result.line_feed_count;
    } else if (codes[i] == kVglCarriageReturn && result.entry_count + 1 < table.size()) {
      store(table[result.entry_count++], codes, begin, i);
      begin = i + 1;
    }
  }
  // The rest is always stored, as an empty entry when the codes are empty or end with a carriage
  // return.
  store(table[result.entry_count++], codes, begin, codes.size());
  return result;
}
