// harrowSim: loads a model plug-in with dlopen and drives it through its exports, as a
// simulator does. See README.md for the options.

#include "options.h"
#include "simulation.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
  try {
    std::string error;
    const auto options = harrow::sim::parseOptions(argc, argv, error);
    if (!options) {
      std::cerr << "harrowSim: " << error << "\n\n" << harrow::sim::kUsage;
      return 2;
    }
    if (options->help) {
      std::cout << harrow::sim::kUsage;
      return 0;
    }
    return harrow::sim::runSimulation(*options, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "harrowSim: " << e.what() << '\n';
    return 1;
  }
}
