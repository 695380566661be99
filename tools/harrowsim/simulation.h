#ifndef HARROW_TOOLS_HARROWSIM_SIMULATION_H
#define HARROW_TOOLS_HARROWSIM_SIMULATION_H

// One run of harrowSim: load the model, list its variables or step it, printing as asked.

#include "options.h"

#include <ostream>
#include <string>

namespace harrow::sim {

// The exit status: 0 done, 1 a failure explained on `err`.
int runSimulation(const Options& options, std::ostream& out, std::ostream& err);

// Where the model named on the command line is loaded from: a path as given; a bare name
// (with or without ".so") from $HARROW_MODELS, else from the models folder of the build
// harrowSim belongs to.
std::string modelPath(const std::string& model);

}  // namespace harrow::sim

#endif
