#ifndef HARROW_TOOLS_HARROWSIM_OUTPUTS_H
#define HARROW_TOOLS_HARROWSIM_OUTPUTS_H

// The CSV harrowSim prints: a header "step,[time,]names", then a row per step, on standard
// output or into a file (-o). A write that fails (a full disk) throws Failure.

#include "endpoints.h"

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace harrow::sim {

class OutputTable {
 public:
  // `file` empty: `standard_output`.
  OutputTable(std::ostream& standard_output, const std::string& file, std::vector<Endpoint> columns,
              bool time_column, std::string real_format);

  void header();
  // The row of step `k` at model time `seconds`.
  void row(long long k, double seconds, const Endpoints& endpoints);
  // Flushes (and closes a file); throws Failure when anything written was lost.
  void finish();

 private:
  void check();

  std::ostream* out_;
  std::ofstream file_;
  std::string name_;
  std::vector<Endpoint> columns_;
  bool time_column_;
  std::string real_format_;
};

// Writes `text` to standard output `out` whole, or throws Failure.
void write_whole(std::ostream& out, const std::string& text);

}  // namespace harrow::sim

#endif
