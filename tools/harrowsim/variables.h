#ifndef HARROW_TOOLS_HARROWSIM_VARIABLES_H
#define HARROW_TOOLS_HARROWSIM_VARIABLES_H

// The model's variables as the simulator interface layer walks and names them.

#include <harrow/pmi/variables.h>

namespace harrow::sim {

using pmi::collect_variables;
using pmi::find_variable;
using pmi::kind_name;
using pmi::kMaxScopeVisits;
using pmi::kMaxVariables;
using pmi::Variable;

}  // namespace harrow::sim

#endif
