#include "lookup.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace harrow::sim {

namespace {

namespace fs = std::filesystem;

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The build folder harrowSim belongs to: it is built as <build>/tools/harrowsim/harrowSim.
fs::path build_directory() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec)
    return {};
  return (self.parent_path() / ".." / "..").lexically_normal();
}

std::optional<std::string> look_up(const std::string& name, const char* what,
                                   const std::vector<std::string>& build_folders, std::string& error) {
  if (name.find('/') != std::string::npos)
    return name;
  const bool fmu = is_fmu_name(name);
  const std::string file = fmu || ends_with(name, ".so") ? name : name + ".so";
  std::vector<fs::path> folders;
  if (const char* dir = std::getenv("HARROW_MODELS"); dir != nullptr && *dir != '\0')
    folders.emplace_back(dir);
  if (const fs::path build = build_directory(); !build.empty()) {
    if (fmu) {
      folders.push_back(build / "fmus");
    } else {
      for (const std::string& folder : build_folders)
        folders.push_back(build / folder);
    }
  }
  std::string looked;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    const fs::path candidate = folder / file;
    if (fs::exists(candidate, ec))
      return candidate.string();
    looked += (looked.empty() ? "" : ", ") + folder.string();
  }
  error = std::string("no ") + what + " " + file + ": looked in " + (looked.empty() ? "no folder" : looked) +
          " (set $HARROW_MODELS to the folder that holds it, or give a path)";
  return std::nullopt;
}

}  // namespace

bool is_fmu_name(const std::string& name) { return ends_with(name, ".fmu"); }

std::optional<std::string> model_path(const std::string& model, std::string& error) {
  return look_up(model, "model", {"models"}, error);
}

std::optional<std::string> panel_path(const std::string& panel, std::string& error) {
  return look_up(panel, "panel", {"models", "plugin"}, error);
}

}  // namespace harrow::sim
