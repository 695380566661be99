#ifndef HARROW_TOOLS_HARROWSIM_PANEL_H
#define HARROW_TOOLS_HARROWSIM_PANEL_H

// The panel in a co-simulation, whatever its kind: its fields as the bytes of a control_panel
// head (ControlPanelIo), a cycle's lock and draw, whether the user closed it, and its stop with
// the snapshot of its last frame. Two kinds implement it side by side: PluginPanel (the display
// plug-in: its own record, under its I/O lock) and FmuPanel (the panel FMU: a copy of the fields
// that each draw hands to one fmi2DoStep). Every method reports a fault by throwing Failure.

#include "panel_library.h"

#include <ostream>

namespace harrow::sim {

class Panel {
 public:
  virtual ~Panel() = default;

  // The fields, laid out as ControlPanelIo: read and written only between lock() and the
  // draw() or unlock() that follows.
  virtual unsigned char* record() = 0;
  // Begins a cycle: the panel's outputs are those of its last frame, and no frame starts.
  virtual void lock() = 0;
  // Ends a cycle: the inputs are handed to the panel, which draws a frame of them.
  virtual void draw() = 0;
  // Ends a cycle without a frame.
  virtual void unlock() = 0;
  // Once the user closed the panel window.
  virtual bool closed() = 0;
  // Stops the panel, which writes its snapshot when one was asked for; messages on `err`.
  // Throws Failure when that snapshot could not be written.
  virtual void close(std::ostream& err) = 0;
};

}  // namespace harrow::sim

#endif
