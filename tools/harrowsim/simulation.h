#ifndef HARROW_TOOLS_HARROWSIM_SIMULATION_H
#define HARROW_TOOLS_HARROWSIM_SIMULATION_H

// One run of harrowSim: open the model (a plug-in or an FMU, and a panel when one is given), list
// the model's variables or step it, printing as asked.

#include "options.h"

#include <ostream>

namespace harrow::sim {

// The exit status: 0 done, 1 a failure explained on `err`.
int run_simulation(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace harrow::sim

#endif
