/*
 * Turns a model or panel name into a file path. A name containing "/" is returned unchanged.
 * Otherwise ".so" is appended unless the name already ends in ".so" or ".fmu", and the first
 * folder from search_folders that holds the file wins. The folder list depends on $HARROW_MODELS,
 * on the program's own folder read from /proc/self/exe, and on whether a CMake cache sits two
 * levels above that folder. search_folders_help prints the same lists.
 */
#include "lookup.h"

#include <cstdlib>

namespace harrow::sim {

namespace {

namespace fs = std::filesystem;

bool ends_with(const std::string& text, const std::string& end) {
  // Strictly longer, so a name that is exactly ".so" or ".fmu" does not count; ".so" becomes
  // ".so.so".
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const char* harrow_models() { return std::getenv("HARROW_MODELS"); }

std::string joined(const std::vector<fs::path>& folders) {
  std::string text;
  for (const fs::path& folder : folders)
    text += (text.empty() ? "" : ", ") + folder.string();
  // "no folder" appears when $HARROW_MODELS is unset and /proc gave no place.
  return text.empty() ? "no folder" : text;
}

std::optional<std::string> look_up(const std::string& name, const char* what, NameKind plugin_kind,
                                   std::string& error) {
  if (name.find('/') != std::string::npos)
    return name;
  const bool fmu = is_fmu_name(name);
  // "engine" becomes "engine.so", while "engine.so" and "panel.fmu" stay as they are.
  const std::string file = fmu || ends_with(name, ".so") ? name : name + ".so";
  const std::vector<fs::path> folders =
      search_folders(fmu ? NameKind::kFmu : plugin_kind, harrow_models(), this_program());
  for (const fs::path& folder : folders) {
    std::error_code ec;
    const fs::path candidate = folder / file;
    // A filesystem error counts as absent, and the search goes on to the next folder.
    if (fs::exists(candidate, ec))
      return candidate.string();
  }
  error = std::string("no ") + what + " " + file + ": looked in " + joined(folders) +
          " (set $HARROW_MODELS to the folder that holds it, or give a path)";
  return std::nullopt;
}

}  // namespace

bool is_fmu_name(const std::string& name) { return ends_with(name, ".fmu"); }

ProgramPlace this_program() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // Without a place, search_folders returns at most the $HARROW_MODELS folder.
  if (ec)
    return {};
  ProgramPlace place{self.parent_path(), false};
  // Built as <build>/tools/harrowsim/harrowSim, beside the build's cache; an installed program's
  // folder has none two levels up.
  place.in_build_tree = fs::exists(place.folder / ".." / ".." / "CMakeCache.txt", ec);
  return place;
}

std::vector<fs::path> search_folders(NameKind kind, const char* harrow_models, const ProgramPlace& place) {
  std::vector<fs::path> folders;
  // A variable that is set but empty is ignored, as if it were unset.
  if (harrow_models != nullptr && *harrow_models != '\0')
    folders.emplace_back(harrow_models);
  if (place.folder.empty())
    return folders;
  if (!place.in_build_tree) {
    const char* const installed =
        kind == NameKind::kFmu ? HARROW_FMUDIR_FROM_BINDIR : HARROW_PLUGINDIR_FROM_BINDIR;
    // lexically_normal folds the ".." in the relative install path without touching the disk.
    folders.push_back((place.folder / installed).lexically_normal());
    return folders;
  }
  // The build root, two levels above <build>/tools/harrowsim.
  const fs::path build = (place.folder / ".." / "..").lexically_normal();
  switch (kind) {
    case NameKind::kFmu:
      folders.push_back(build / "fmus");
      break;
    // The display plug-in is looked for in models/ first, then in plugin/.
    case NameKind::kPanelPlugin:
      folders.push_back(build / "models");
      folders.push_back(build / "plugin");
      break;
    case NameKind::kModelPlugin:
      folders.push_back(build / "models");
      break;
  }
  return folders;
}

std::optional<std::string> model_path(const std::string& model, std::string& error) {
  return look_up(model, "model", NameKind::kModelPlugin, error);
}

std::optional<std::string> panel_path(const std::string& panel, std::string& error) {
  return look_up(panel, "panel", NameKind::kPanelPlugin, error);
}

std::string search_folders_help() {
  const ProgramPlace place = this_program();
  const char* const models = harrow_models();
  std::string text = "This harrowSim looks up bare names";
  text += place.in_build_tree ? " (it runs from its build tree):\n" : ":\n";
  // Shares the place and $HARROW_MODELS read once above, so all three lines describe the same
  // lookup.
  const auto line = [&](const char* what, NameKind kind) {
    text += std::string("  ") + what + joined(search_folders(kind, models, place)) + "\n";
  };
  line("models      ", NameKind::kModelPlugin);
  line("panels      ", NameKind::kPanelPlugin);
  line("NAME.fmu    ", NameKind::kFmu);
  return text;
}

}  // namespace harrow::sim
