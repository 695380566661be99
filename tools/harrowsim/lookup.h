#ifndef HARROW_TOOLS_HARROWSIM_LOOKUP_H
#define HARROW_TOOLS_HARROWSIM_LOOKUP_H

// Where a model or a panel named on the command line is loaded from.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace harrow::sim {

// Whether `name` names an FMU (NAME.fmu) rather than a plug-in.
bool is_fmu_name(const std::string& name);

// What a bare name is: a model plug-in, the display plug-in, or an FMU (model or panel).
enum class NameKind { kModelPlugin, kPanelPlugin, kFmu };

// Where this harrowSim stands: the folder of the running program, and whether that folder is in
// the build tree it was built in (<build>/tools/harrowsim) rather than in an installed prefix.
struct ProgramPlace {
  std::filesystem::path folder;
  bool in_build_tree = false;
};

// The running program's place; an empty folder when /proc does not tell.
ProgramPlace this_program();

// The folders a bare name of `kind` is looked for in, in order: `harrow_models` ($HARROW_MODELS)
// when set and not empty; then, for an installed program, the installed folders relative to its
// own (PREFIX/bin -> PREFIX/lib/harrow for plug-ins, PREFIX/share/harrow/fmus for FMUs), so a
// prefix moved elsewhere keeps working; for a program in its build tree, that build's folders
// (models/, plugin/ for the display plug-in, fmus/).
std::vector<std::filesystem::path> search_folders(NameKind kind, const char* harrow_models,
                                                  const ProgramPlace& place);

// A path (anything with a "/") as given. A bare plug-in name (with or without ".so") or NAME.fmu
// from the first of search_folders() that holds it. Nothing, and the folders searched in
// `error`, when the name is in none.
std::optional<std::string> model_path(const std::string& model, std::string& error);
std::optional<std::string> panel_path(const std::string& panel, std::string& error);

// The lines `--help` ends with: the folders this program looks bare names up in.
std::string search_folders_help();

}  // namespace harrow::sim

#endif
