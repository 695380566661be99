// harrowSim's CSV reader on arbitrary input: it never reads past its input, and every record it
// reads without error comes back unchanged after being written with its own quoting and read
// again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "csv.h"
#include "fuzz_require.h"

namespace {

using harrow::fuzzing::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harrow::sim;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  for (int records = 0; records < 256; ++records) {
    std::string error;
    const auto fields = csv::read_record(in, error);
    if (!fields || !error.empty()) {
      break;
    }
    std::string line;
    for (std::size_t i = 0; i < fields->size(); ++i) {
      line += (i > 0 ? "," : "") + csv::quote_field((*fields)[i]);
    }
    std::istringstream again(line + "\n");
    std::string error_again;
    const auto reread = csv::read_record(again, error_again);
    require(error_again.empty());
    require(reread.has_value() && *reread == *fields);
  }
  return 0;
}
