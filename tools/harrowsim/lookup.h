#ifndef HARROW_TOOLS_HARROWSIM_LOOKUP_H
#define HARROW_TOOLS_HARROWSIM_LOOKUP_H

// Where a model or a panel named on the command line is loaded from.

#include <optional>
#include <string>

namespace harrow::sim {

// Whether `name` names an FMU (NAME.fmu) rather than a plug-in.
bool is_fmu_name(const std::string& name);

// A path (anything with a "/") as given. A bare plug-in name (with or without ".so") from
// $HARROW_MODELS when set, else from the models folder of the build harrowSim belongs to (and,
// for the display plug-in, its plugin folder); a bare NAME.fmu from $HARROW_MODELS, else from
// the build's fmus folder. Nothing, and where it looked in `error`, when the name is in none.
std::optional<std::string> model_path(const std::string& model, std::string& error);
std::optional<std::string> panel_path(const std::string& panel, std::string& error);

}  // namespace harrow::sim

#endif
