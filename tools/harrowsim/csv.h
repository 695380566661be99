#ifndef HARROW_TOOLS_HARROWSIM_CSV_H
#define HARROW_TOOLS_HARROWSIM_CSV_H

// Comma-separated values as harrowSim reads and writes them: a field that holds a comma, a
// double quote or a line break is enclosed in double quotes, a quote inside doubled. Blanks
// around a quoted field are not part of it.

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harrow::sim::csv {

// The fields of the next record of `in` (which may span lines inside quotes); nothing at the
// end of the input. A malformed record (an unclosed quote, text after a closing quote) sets
// `error`.
std::optional<std::vector<std::string>> read_record(std::istream& in, std::string& error);

std::string quote_field(std::string_view field);

}  // namespace harrow::sim::csv

#endif
