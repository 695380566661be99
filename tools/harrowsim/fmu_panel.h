#ifndef HARROW_TOOLS_HARROWSIM_FMU_PANEL_H
#define HARROW_TOOLS_HARROWSIM_FMU_PANEL_H

// The panel FMU behind the panel interface: an FMU with the panel's fields as variables of the
// same names (inputs rightWarning, leftWarning, mode, scaleAngle; outputs knobValue,
// toggleState) and the parameters snapshotFile, serve and serveViewOnly. Its fields are a copy
// that each draw hands to the FMU: the inputs set, one fmi2DoStep (which draws one frame), the
// outputs read back. A step the FMU discards because its window was closed (fmi2Terminated) is
// the user's close.

#include "fmu_model.h"
#include "panel.h"

#include <cstddef>
#include <iterator>

namespace harrow::sim {

class FmuPanel final : public Panel {
 public:
  // `step_seconds`: the communication step of one cycle.
  FmuPanel(const std::string& path, const std::string& snapshot, const PanelServing& serving, bool window,
           double step_seconds, std::ostream& err);

  unsigned char* record() override { return reinterpret_cast<unsigned char*>(&fields_); }
  void lock() override {}
  void draw() override;
  void unlock() override {}
  bool closed() override { return model_.finished(); }
  void close(std::ostream& err) override;

 private:
  void read_outputs();
  // Sets the parameter `name` from `text`; `purpose` says what it is needed for when it is missing.
  void set_parameter(const std::string& path, const char* name, const std::string& text, const char* purpose,
                     int status);

  FmuModel model_;
  ControlPanelIo fields_{};
  std::size_t variable_[std::size(kPanelFields)] = {};  // the FMU's variable of each field
  long long steps_ = 0;
  std::string snapshot_;
};

}  // namespace harrow::sim

#endif
