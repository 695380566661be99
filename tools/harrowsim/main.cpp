// harrowSim: loads a model plug-in with dlopen and drives it through its exports, as a
// simulator does, alone or together with the display plug-in. See README.md for the options.

#include "options.h"
#include "simulation.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>

int main(int argc, char** argv) {
  try {
    std::string error;
    const auto options = harrow::sim::parseOptions(argc, argv, error);
    if (!options) {
      std::cerr << "harrowSim: " << error << "\n(harrowSim --help lists the options)\n";
      return 2;
    }
    if (options->help) {
      errno = 0;
      std::cout << harrow::sim::kUsage << std::flush;
      if (!std::cout) {
        std::cerr << "harrowSim: cannot write standard output: " << std::strerror(errno) << '\n';
        return 1;
      }
      return 0;
    }
    return harrow::sim::runSimulation(*options, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "harrowSim: " << e.what() << '\n';
    return 1;
  }
}
