/*
 * Reads and writes records in the quoting scheme that csv.h describes. read_record walks a line
 * one character at a time with two flags, quoted and after_quote, and reads further lines while a
 * quote stays open. quote_field is its inverse for a single field.
 */
#include "csv.h"

namespace harrow::sim::csv {

std::optional<std::vector<std::string>> read_record(std::istream& in, std::string& error) {
  std::string line;
  if (!std::getline(in, line))
    return std::nullopt;
  // Starts with one empty field, so an empty line gives one empty field; each comma appends
  // another.
  std::vector<std::string> fields(1);
  bool quoted = false;       // inside a quoted field
  bool after_quote = false;  // a quoted field just closed: only a comma may follow
  for (std::size_t i = 0;; ++i) {
    if (i == line.size()) {
      if (!quoted)
        break;
      std::string next;
      if (!std::getline(in, next)) {
        error = "unclosed quote";
        return fields;
      }
      // The line break that getline removed belongs to the quoted field.
      fields.back() += '\n';
      line = std::move(next);
      // Wrapping to the largest size_t lets the loop's ++i restart at 0 on the new line.
      i = static_cast<std::size_t>(-1);
      continue;
    }
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
        after_quote = true;
      }
    } else if (c == ',') {
      fields.emplace_back();
      after_quote = false;
    } else if (c == '\r' && i + 1 == line.size()) {
      break;
    } else if (after_quote) {
      if (c == ' ' || c == '\t')
        continue;  // blanks between a closing quote and the comma
      error = "text after a closing quote";
      return fields;
    } else if (c == '"' && fields.back().find_first_not_of(" \t") == std::string::npos) {
      fields.back().clear();  // blanks before an opening quote
      quoted = true;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::string quote_field(std::string_view field) {
  // For example, a"b becomes "a""b", and text without those characters comes back unchanged.
  if (field.find_first_of(",\"\r\n") == std::string_view::npos)
    return std::string(field);
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"')
      quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace harrow::sim::csv
