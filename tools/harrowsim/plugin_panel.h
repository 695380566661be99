#ifndef HARROW_TOOLS_HARROWSIM_PLUGIN_PANEL_H
#define HARROW_TOOLS_HARROWSIM_PLUGIN_PANEL_H

// The display plug-in behind the panel interface: loaded with its snapshot asked for through
// HARROW_SNAPSHOT and its serving through HARROW_SERVE, its control_panel record read and
// written in place under its I/O lock, unloaded with the snapshot checked.

#include "files.h"
#include "panel.h"
#include "panel_library.h"

#include <memory>
#include <optional>
#include <string>

namespace harrow::sim {

class PluginPanel final : public Panel {
 public:
  PluginPanel(const std::string& path, const std::string& snapshot, const PanelServing& serving);
  // Unloads the panel when close() was not reached (a failed run): no snapshot is checked.
  ~PluginPanel() override = default;

  unsigned char* record() override { return library_->record(); }
  void lock() override { library_->lock_io(); }
  void draw() override { library_->draw(); }
  void unlock() override { library_->unlock_io(); }
  bool closed() override { return library_->cancelled(); }
  void close(std::ostream& err) override;

 private:
  std::unique_ptr<PanelLibrary> library_;
  std::string snapshot_;
  std::optional<FileIdentity> snapshot_before_;
};

}  // namespace harrow::sim

#endif
