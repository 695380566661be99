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

struct Connection {
  std::string from;
  std::string to;
};

constexpr long long kDefaultPeriodMs = 33;

struct Options {
  std::string model;  // path of a model library or an FMU, or a model name
  bool list = false;
  bool help = false;
  std::vector<Assignment> sets;  // before the first cycle, in order
  std::string inputs_file;       // CSV of inputs per cycle; "-" for standard input
  std::optional<long long> cycles;
  std::vector<std::string> printed;  // empty: the root operator's outputs
  std::string load_state;
  std::string save_state;
  std::string output_file;  // empty: standard output
  bool time = false;        // a time column after the cycle column
  bool initial_row = false;
  std::optional<std::string> real_format;  // empty: the model's own
  std::optional<double> step;              // an FMU's communication step in seconds; empty: its default
  // Co-simulation with a panel.
  std::string panel;  // path or name of the display plug-in or the panel FMU; empty: the model alone
  std::vector<Connection> connections;
  long long period_ms = kDefaultPeriodMs;
  bool fast = false;
  std::string snapshot;
  std::string serve;  // [HOST:]PORT where browsers are served the panel; empty: HARROW_SERVE decides
  bool serve_view_only = false;
};

// Parses argv[1..]; on a mistake returns nothing and explains it in `error`. Valued options
// take their value as the next argument, after "=" (--cycles=3) or, for the one-letter forms,
// attached (-n3).
std::optional<Options> parse_options(int argc, const char* const* argv, std::string& error);

extern const char* const kUsage;

}  // namespace harrow::sim

#endif
