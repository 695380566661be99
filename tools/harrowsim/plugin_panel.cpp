#include "plugin_panel.h"

#include "failure.h"

#include <cstdlib>
#include <filesystem>

namespace harrow::sim {

namespace fs = std::filesystem;

PluginPanel::PluginPanel(const std::string& path, const std::string& snapshot, const PanelServing& serving)
    : snapshot_(snapshot) {
  if (!snapshot_.empty()) {
    // Read by the panel when it is loaded; an absolute path, whatever the panel's folder.
    std::error_code ec;
    const fs::path absolute = fs::absolute(snapshot_, ec);
    setenv("HARROW_SNAPSHOT", (ec ? fs::path(snapshot_) : absolute).c_str(), 1);
    // An earlier picture stays until the panel replaces it whole: the panel writes a new
    // file and renames it over the old one, so the file at the path changes identity.
    snapshot_before_ = identity_of(snapshot_);
  }
  // Read by the panel at its first opening; without --serve the environment's choice stands.
  if (!serving.address.empty())
    setenv("HARROW_SERVE", serving.address.c_str(), 1);
  if (serving.view_only)
    setenv("HARROW_SERVE_VIEW_ONLY", "1", 1);
  const PanelServing effect = serving.in_effect();
  std::string error;
  library_ = PanelLibrary::open(path, error);
  if (!library_)
    throw Failure{error};
  if (library_->init())
    return;
  // The plug-in says on stderr whether it is served; a panel that was not served as asked does
  // not open, and its window fails rarely next to that.
  if (!effect.address.empty()) {
    throw Failure{"cannot serve the panel at " + effect.address + ", or it could not open its window (" +
                      path + "); the panel's own line above says which",
                  kCannotServeStatus};
  }
  throw Failure{"the panel window could not be opened (" + path + ")"};
}

// The display plug-in's exports do not report the snapshot, so its sign is the file: another
// file at the path than before the run (the panel renames a whole new file into place, so a
// half-written picture never takes the path, and an unchanged identity means no new picture).
void PluginPanel::close(std::ostream& err) {
  // Unloading stops the panel's drawing thread and writes its snapshot.
  const bool unloaded = PanelLibrary::unload(std::move(library_));
  if (snapshot_.empty())
    return;
  if (!unloaded) {
    err << "harrowSim: the panel writes the snapshot of its last frame to " << snapshot_
        << " as harrowSim ends\n";
    return;
  }
  const auto after = identity_of(snapshot_);
  if (!after || after == snapshot_before_) {
    throw Failure{"the panel could not write the snapshot of its last frame to " + snapshot_ +
                  (snapshot_before_ ? " (the earlier file there is kept)" : "")};
  }
  err << "harrowSim: snapshot of the last frame: " << snapshot_ << '\n';
}

}  // namespace harrow::sim
