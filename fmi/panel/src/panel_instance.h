#ifndef HARROW_FMI_PANEL_PANEL_INSTANCE_H
#define HARROW_FMI_PANEL_PANEL_INSTANCE_H

// The panel FMU as the FMI layer drives it: an Application record of the runtime (plug-in
// flavour: frames drawn asynchronously on the record's drawing thread) and the values the
// importer exchanges with it.
//
// The graphics library's current state machine and the panel's behaviours are globals of this
// library, so it holds at most one instance (canBeInstantiatedOnlyOncePerProcess).
//
// Life of the record: allocated by fmi2Instantiate, its window (or headless drawable) opened by
// fmi2ExitInitializationMode once the parameters that place it are known (and served to web
// browsers then, when `serve` asks), stopped and freed (joining its drawing thread and ending
// its web server) by fmi2Terminate and fmi2FreeInstance; fmi2Reset keeps an open window, and
// its page, and resets the panel. Only the drawing thread runs beside the importer's calls, and it
// meets the instance only in the record, under the runtime's I/O lock.

#include <harrow/fmi/fmu_instance.h>

#include <string>

#include "panel_variables.h"

extern "C" {
typedef struct Application Application;
}

namespace harrow::panel_fmu {

using fmi::Outcome;
using fmi::ValueSpace;

class PanelInstance final : public fmi::FmuInstance {
 public:
  // `application`: a record allocated for this instance, which it owns from here.
  PanelInstance(bool visible, Application* application);
  ~PanelInstance() override;
  PanelInstance(const PanelInstance&) = delete;
  PanelInstance& operator=(const PanelInstance&) = delete;

  std::optional<fmi::VariableFacts> variable(ValueSpace space, fmi2ValueReference reference) const override;
  fmi2Real get_real(fmi2ValueReference reference) const override;
  fmi2Integer get_integer(fmi2ValueReference reference) const override;
  fmi2Boolean get_boolean(fmi2ValueReference reference) const override;
  fmi2String get_string(fmi2ValueReference reference) const override;
  std::string refuse_real(fmi2ValueReference reference, fmi2Real value) const override;
  void set_real(fmi2ValueReference reference, fmi2Real value) override;
  void set_integer(fmi2ValueReference reference, fmi2Integer value) override;
  void set_boolean(fmi2ValueReference reference, bool value) override;
  void set_string(fmi2ValueReference reference, std::string_view value) override;

  Outcome exit_initialization() override;
  Outcome step(double from, double to) override;
  Outcome terminate() override;
  void reset() override;
  bool wants_to_stop() const override { return closed_by_user_; }

  // The library is unloaded without fmi2FreeInstance: the record is released without waiting
  // for its drawing thread, which may need the loader's lock to end its frame.
  void abandon() override;

 private:
  struct Values {
    bool right_warning = false;
    bool left_warning = false;
    int mode = 0;
    double scale_angle = 0.0;
    double knob_value = 0.0;
    bool toggle_state = false;
    std::string snapshot_file;
    std::string preferences_file;
    std::string serve;
    bool serve_view_only = false;
  };

  Field field_of(ValueSpace space, fmi2ValueReference reference) const;
  Outcome open_panel();
  Outcome serve_if_asked();
  void exchange_with_panel();
  Outcome stop_panel();

  bool visible_;
  Application* application_;  // null between fmi2Terminate and the next initialization
  bool served_ = false;       // the record's web server runs (it ends with the record)
  Values values_;
  bool closed_by_user_ = false;  // a step found the window closed: the importer is to stop
};

}  // namespace harrow::panel_fmu

#endif
