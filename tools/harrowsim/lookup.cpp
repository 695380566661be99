#include "lookup.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace harrow::sim {

namespace {

namespace fs = std::filesystem;

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The build folder harrowSim belongs to: it is built as <build>/tools/harrowsim/harrowSim.
fs::path buildDirectory() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec)
    return {};
  return (self.parent_path() / ".." / "..").lexically_normal();
}

std::optional<std::string> lookUp(const std::string& name, const char* what,
                                  const std::vector<std::string>& buildFolders, std::string& error) {
  if (name.find('/') != std::string::npos)
    return name;
  const bool fmu = isFmuName(name);
  const std::string file = fmu || endsWith(name, ".so") ? name : name + ".so";
  std::vector<fs::path> folders;
  if (const char* dir = std::getenv("HARROW_MODELS"); dir != nullptr && *dir != '\0')
    folders.emplace_back(dir);
  if (const fs::path build = buildDirectory(); !build.empty()) {
    if (fmu) {
      folders.push_back(build / "fmus");
    } else {
      for (const std::string& folder : buildFolders)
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

bool isFmuName(const std::string& name) { return endsWith(name, ".fmu"); }

std::optional<std::string> modelPath(const std::string& model, std::string& error) {
  return lookUp(model, "model", {"models"}, error);
}

std::optional<std::string> panelPath(const std::string& panel, std::string& error) {
  return lookUp(panel, "panel", {"models", "plugin"}, error);
}

}  // namespace harrow::sim
