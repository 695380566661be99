// The program's command line on arbitrary arguments (the input split at 0 bytes): the options
// never crash the parser, a frame count is positive, the period is never negative, a bad frame
// count is an error, and the program's own options never change what the period rule sees.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_require.h"
#include "program_options.h"
#include "window_geometry.h"

namespace {

using harrow::fuzzing::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harrow::runtime;
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size && arguments.size() < 64; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  const ProgramOptions options = parse_program_options(33, arguments);
  require(options.period_ms >= 0);
  require(!options.frames || *options.frames > 0);
  for (const std::string& a : arguments) {
    require(parse_period(a) >= 0);
  }
  // Adding the program's own options in front leaves the period as it was.
  std::vector<std::string> with_options = {"--headless", "--frames", "5", "--help", "--snapshot", "x.bmp"};
  with_options.insert(with_options.end(), arguments.begin(), arguments.end());
  const ProgramOptions more = parse_program_options(33, with_options);
  require(more.period_ms == options.period_ms);
  require(more.headless);
  require(more.help);
  require(more.error == options.error);
  // A bad frame count in front is the error said, whatever follows.
  for (const char* bad : {"0", "x"}) {
    std::vector<std::string> with_bad = {"--frames", bad};
    with_bad.insert(with_bad.end(), arguments.begin(), arguments.end());
    const ProgramOptions refused = parse_program_options(33, with_bad);
    require(refused.error.rfind("--frames needs a whole number", 0) == 0);
  }
  return 0;
}
