// harrowSim: runs a model (a model plug-in through its exports, or an FMI 2.0 Co-Simulation FMU
// through the FMI functions) as a simulator does, alone or together with a panel (the display
// plug-in or the panel FMU). See docs/harrowSim.md for the options.

#include "lookup.h"
#include "options.h"
#include "simulation.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>

int main(int argc, char** argv) {
  try {
    std::string error;
    const auto options = harrow::sim::parse_options(argc, argv, error);
    if (!options) {
      std::cerr << "harrowSim: " << error << "\n(harrowSim --help lists the options)\n";
      return 2;
    }
    if (options->help) {
      errno = 0;
      std::cout << harrow::sim::kUsage << harrow::sim::search_folders_help() << std::flush;
      if (!std::cout) {
        std::cerr << "harrowSim: cannot write standard output: " << std::strerror(errno) << '\n';
        return 1;
      }
      return 0;
    }
    return harrow::sim::run_simulation(*options, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "harrowSim: " << e.what() << '\n';
    return 1;
  }
}
