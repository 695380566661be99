/*
 * Reads the whole inputs CSV before anything runs. The header is resolved to distinct writable
 * endpoints, and each later row must have exactly as many fields. Every non-empty cell is parsed
 * without storing, so a bad value fails at load time. apply() later parses one row's cells again,
 * this time storing them. A blank cell leaves its endpoint's value as it was.
 */
#include "inputs.h"

#include "csv.h"
#include "files.h"
#include "value_text.h"

#include <iostream>

namespace harrow::sim {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::vector<Endpoint> read_header(std::istream& in, const std::string& name, const Endpoints& endpoints) {
  std::string error;
  auto header = csv::read_record(in, error);
  // csv::read_record gives nothing at end of input, so an empty file has no header.
  if (!header)
    throw Failure{name + ": no header row (a row of input paths)"};
  if (!error.empty())
    throw Failure{name + " header: " + error};
  // The mark is stripped from the first cell only, so a file saved with one still names its first
  // path correctly.
  if (header->front().compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
    header->front().erase(0, kByteOrderMark.size());
  std::vector<Endpoint> columns;
  for (std::size_t k = 0; k < header->size(); ++k) {
    const std::string path((trimmed((*header)[k])));
    const std::string where = name + " column " + std::to_string(k + 1);
    if (path.empty())
      throw Failure{where + " has no name in the header"};
    const Endpoint e = endpoints.resolve(path);
    if (!endpoints.writable(e))
      throw Failure{where + ": " + endpoints.why_not_writable(e)};
    // Compares resolved endpoints rather than header text; the message names the earlier column
    // 1-based.
    for (std::size_t j = 0; j < columns.size(); ++j) {
      if (columns[j] == e)
        throw Failure{where + " repeats " + path + " (column " + std::to_string(j + 1) + ")"};
    }
    columns.push_back(e);
  }
  return columns;
}

}  // namespace

void InputTable::apply(std::size_t row, const Endpoints& endpoints) const {
  const std::string where = name + " row " + std::to_string(row + 1);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    // A cell that is blank after trimming is skipped, so the endpoint keeps its earlier value.
    // `row` is 0-based, while the message counts from 1.
    if (!trimmed(rows[row][k]).empty())
      endpoints.parse(columns[k], rows[row][k], where, true);
  }
}

InputTable read_inputs(const std::string& file, const Endpoints& endpoints) {
  std::ifstream opened;
  // For "-" the stream is std::cin and `opened` stays unused.
  std::istream* in = &std::cin;
  if (file != "-") {
    open_for_reading(opened, file, std::ios::in);
    in = &opened;
  }
  InputTable table;
  table.name = file == "-" ? "standard input" : file;
  table.columns = read_header(*in, table.name, endpoints);
  const std::size_t columns = table.columns.size();
  std::string error;
  while (auto row = csv::read_record(*in, error)) {
    // Counts data rows only: the first row after the header is "row 1".
    const std::string where = table.name + " row " + std::to_string(table.rows.size() + 1);
    if (!error.empty())
      throw Failure{where + ": " + error};
    // In a one-column file an empty line is an empty cell: the value is kept for that step.
    if (row->size() != columns) {
      // With more than one column, a blank line arrives as one empty field and gets a hint. In a
      // 3-column file, ",," keeps every value. With one column the sizes match, so the blank line
      // is accepted.
      if (row->size() == 1 && trimmed(row->front()).empty()) {
        throw Failure{where + " is empty, the header has " + std::to_string(columns) +
                      " columns (write one comma less than the columns to keep every value)"};
      }
      throw Failure{where + ": " + std::to_string(row->size()) + " fields, the header has " +
                    std::to_string(columns)};
    }
    for (std::size_t k = 0; k < columns; ++k) {
      if (!trimmed((*row)[k]).empty())
        endpoints.parse(table.columns[k], (*row)[k], where, false);
    }
    // The raw, untrimmed cells are kept; apply() trims them again for its emptiness test.
    table.rows.push_back(std::move(*row));
  }
  return table;
}

}  // namespace harrow::sim
