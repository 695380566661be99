#ifndef HARROW_TOOLS_HARROWSIM_PANEL_LINK_H
#define HARROW_TOOLS_HARROWSIM_PANEL_LINK_H

// The display plug-in in a co-simulation: opened with its snapshot asked for, its record's
// fields read and written as text and as connection values, unloaded with the snapshot
// checked.

#include "files.h"
#include "model.h"
#include "panel_library.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace harrow::sim {

// A panel field's value family when it crosses a connection.
Family familyOf(const PanelField& field);

// Checks `text` as a value of `field`; with `into` (4 bytes) also converts it. False when the
// text is no value of the field.
bool parsePanelValue(const PanelField& field, std::string_view text, unsigned char* into);

class PanelLink {
 public:
  // Loads the display plug-in at `path` and opens its window. A non-empty `snapshot` is where
  // the panel writes its last frame when it is unloaded.
  PanelLink(const std::string& path, const std::string& snapshot);
  // Unloads the panel when close() was not reached (a failed run): no snapshot is checked.
  ~PanelLink() = default;

  PanelLibrary& library() { return *library_; }

  std::string format(const PanelField& field, const std::string& realFormat) const;
  void store(const PanelField& field, const unsigned char* value);
  Transfer read(const PanelField& field) const;
  void write(const PanelField& field, const Transfer& value);

  // Unloads the panel, which writes its snapshot; messages on `err`. Throws Failure when a
  // snapshot was asked for and none was written.
  void close(std::ostream& err);

 private:
  unsigned char* at(const PanelField& field) const { return library_->record() + field.offset; }

  std::unique_ptr<PanelLibrary> library_;
  std::string snapshot_;
  std::optional<FileIdentity> snapshotBefore_;
};

}  // namespace harrow::sim

#endif
