#ifndef HARROW_TOOLS_HARROWSIM_SIMULATION_H
#define HARROW_TOOLS_HARROWSIM_SIMULATION_H

// One run of harrowSim: load the model (and the display plug-in when one is given), list the
// model's variables or step it, printing as asked.

#include "options.h"

#include <optional>
#include <ostream>
#include <string>

namespace harrow::sim {

// The exit status: 0 done, 1 a failure explained on `err`.
int runSimulation(const Options& options, std::ostream& out, std::ostream& err);

// Where a library named on the command line is loaded from: a path (anything with a "/") as
// given; a bare name (with or without ".so") from $HARROW_MODELS when set, else from the
// models folder of the build harrowSim belongs to (and, for the display plug-in, its plugin
// folder). Nothing, and where it looked in `error`, when the name is in none of them.
std::optional<std::string> modelPath(const std::string& model, std::string& error);
std::optional<std::string> panelPath(const std::string& panel, std::string& error);

}  // namespace harrow::sim

#endif
