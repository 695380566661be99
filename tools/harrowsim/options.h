#ifndef HARROW_TOOLS_HARROWSIM_OPTIONS_H
#define HARROW_TOOLS_HARROWSIM_OPTIONS_H

// The command line of harrowSim.

#include <optional>
#include <string>
#include <vector>

namespace harrow::sim {

struct Assignment {
  std::string path;
  std::string value;
};

struct Options {
  std::string model;  // path of a model library, or a model name
  bool list = false;
  bool help = false;
  std::vector<Assignment> sets;  // before the first cycle, in order
  std::string inputsFile;        // CSV of inputs per cycle; "-" for standard input
  std::optional<long long> cycles;
  std::vector<std::string> printed;  // empty: the root operator's outputs
  std::string loadState;
  std::string saveState;
};

// Parses argv[1..]; on a mistake returns nothing and explains it in `error`.
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string& error);

extern const char* const kUsage;

}  // namespace harrow::sim

#endif
