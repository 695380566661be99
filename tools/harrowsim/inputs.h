#ifndef HARROW_TOOLS_HARROWSIM_INPUTS_H
#define HARROW_TOOLS_HARROWSIM_INPUTS_H

// The CSV of inputs per step (--inputs): a header of writable endpoints, then one row per step.
// The whole file is read and every cell checked before anything runs.

#include "endpoints.h"

#include <ostream>
#include <string>
#include <vector>

namespace harrow::sim {

struct InputTable {
  std::string name;  // as messages name it ("standard input" for "-")
  std::vector<Endpoint> columns;
  std::vector<std::vector<std::string>> rows;

  std::size_t size() const { return rows.size(); }
  // Writes the non-empty cells of row `row` (0-based).
  void apply(std::size_t row, const Endpoints& endpoints) const;
};

// Reads `file` ("-": standard input); throws Failure on the first mistake.
InputTable read_inputs(const std::string& file, const Endpoints& endpoints);

}  // namespace harrow::sim

#endif
