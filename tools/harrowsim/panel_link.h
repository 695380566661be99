#ifndef HARROW_TOOLS_HARROWSIM_PANEL_LINK_H
#define HARROW_TOOLS_HARROWSIM_PANEL_LINK_H

// The panel in a co-simulation, the display plug-in or the panel FMU alike: opened with its
// snapshot asked for, its fields read and written as text and as connection values, stopped
// with the snapshot checked.

#include "model.h"
#include "panel.h"
#include "panel_library.h"

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace harrow::sim {

// A panel field's value family when it crosses a connection.
Family family_of(const PanelField& field);

// Checks `text` as a value of `field`; with `into` (4 bytes) also converts it. False when the
// text is no value of the field.
bool parse_panel_value(const PanelField& field, std::string_view text, unsigned char* into);

// A field of a record laid out as ControlPanelIo, as a connection value, and back.
Transfer read_panel_field(const unsigned char* record, const PanelField& field);
void write_panel_field(unsigned char* record, const PanelField& field, const Transfer& value);

class PanelLink {
 public:
  // Opens the panel at `path`: the panel FMU for a NAME.fmu, else the display plug-in.
  // `snapshot`: where its last frame goes when it stops (empty: nowhere). `window`: whether the
  // panel FMU opens a window (the display plug-in decides from the environment itself).
  // `step_seconds`: the panel FMU's communication step per cycle.
  PanelLink(const std::string& path, const std::string& snapshot, bool window, double step_seconds,
            std::ostream& err);

  void lock() { panel_->lock(); }
  void draw() { panel_->draw(); }
  void unlock() { panel_->unlock(); }
  bool closed() { return panel_->closed(); }

  std::string format(const PanelField& field, const std::string& real_format) const;
  void store(const PanelField& field, const unsigned char* value);
  Transfer read(const PanelField& field) const { return read_panel_field(panel_->record(), field); }
  void write(const PanelField& field, const Transfer& value) {
    write_panel_field(panel_->record(), field, value);
  }

  // Stops the panel, which writes its snapshot; messages on `err`. Throws Failure when a
  // snapshot was asked for and none was written.
  void close(std::ostream& err) { panel_->close(err); }

 private:
  unsigned char* at(const PanelField& field) const { return panel_->record() + field.offset; }

  std::unique_ptr<Panel> panel_;
};

}  // namespace harrow::sim

#endif
