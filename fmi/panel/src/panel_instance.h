#ifndef HARROW_FMI_PANEL_PANEL_INSTANCE_H
#define HARROW_FMI_PANEL_PANEL_INSTANCE_H

// One FMI 2.0 Co-Simulation instance of the panel: an Application record of the runtime (plug-in
// flavour: frames drawn asynchronously on the record's drawing thread) and the values the
// importer exchanges with it.
//
// The graphics library's current state machine and the panel's behaviours are globals of this
// library, so it holds at most one instance (canBeInstantiatedOnlyOncePerProcess).
//
// Life of the record: allocated by fmi2Instantiate, its window (or headless drawable) opened by
// fmi2ExitInitializationMode once the parameters that place it are known, stopped and freed
// (joining its drawing thread) by fmi2Terminate and fmi2FreeInstance; fmi2Reset keeps an open
// window and resets the panel. The importer serialises the calls on an instance; only the
// drawing thread runs beside them, and it meets the instance only in the record, under the
// runtime's I/O lock.

#include <harrow/fmi/fmu_instance.h>
#include <harrow/fmi/fmi2.h>

#include <initializer_list>
#include <string>

#include "panel_variables.h"

extern "C" {
typedef struct Application Application;
}

namespace harrow::panel_fmu {

class PanelInstance final : public harrow::fmi::FmuInstance {
 public:
  enum class Phase { instantiated, initialization, stepComplete, stepFailed, terminated, error };

  // `application`: a record allocated for this instance, which it owns from here.
  PanelInstance(std::string name, const fmi2CallbackFunctions& callbacks, bool visible, bool loggingOn,
                Application* application);
  ~PanelInstance() override;
  PanelInstance(const PanelInstance&) = delete;
  PanelInstance& operator=(const PanelInstance&) = delete;

  // The library is unloaded without fmi2FreeInstance: the record is released without waiting
  // for its drawing thread, which may need the loader's lock to end its frame.
  void abandon() override;

  void log(fmi2Status status, const char* category, const std::string& message) const;
  fmi2Status fail(const std::string& message) override;
  fmi2Status unsupported(const char* function) override;

  fmi2Status setDebugLogging(fmi2Boolean loggingOn, std::size_t count,
                             const fmi2String categories[]) override;
  fmi2Status setupExperiment(fmi2Boolean toleranceDefined, fmi2Real tolerance, fmi2Real startTime,
                             fmi2Boolean stopTimeDefined, fmi2Real stopTime) override;
  fmi2Status enterInitializationMode() override;
  fmi2Status exitInitializationMode() override;
  fmi2Status doStep(fmi2Real current, fmi2Real step) override;
  fmi2Status terminate() override;
  fmi2Status reset() override;

  fmi2Status getReal(const fmi2ValueReference vr[], std::size_t n, fmi2Real value[]) override;
  fmi2Status getInteger(const fmi2ValueReference vr[], std::size_t n, fmi2Integer value[]) override;
  fmi2Status getBoolean(const fmi2ValueReference vr[], std::size_t n, fmi2Boolean value[]) override;
  fmi2Status getString(const fmi2ValueReference vr[], std::size_t n, fmi2String value[]) override;
  fmi2Status setReal(const fmi2ValueReference vr[], std::size_t n, const fmi2Real value[]) override;
  fmi2Status setInteger(const fmi2ValueReference vr[], std::size_t n, const fmi2Integer value[]) override;
  fmi2Status setBoolean(const fmi2ValueReference vr[], std::size_t n, const fmi2Boolean value[]) override;
  fmi2Status setString(const fmi2ValueReference vr[], std::size_t n, const fmi2String value[]) override;

  fmi2Status getStatus(fmi2StatusKind kind, fmi2Status* value) override;
  fmi2Status getRealStatus(fmi2StatusKind kind, fmi2Real* value) override;
  fmi2Status getIntegerStatus(fmi2StatusKind kind, fmi2Integer* value) override;
  fmi2Status getBooleanStatus(fmi2StatusKind kind, fmi2Boolean* value) override;
  fmi2Status getStringStatus(fmi2StatusKind kind, fmi2String* value) override;

 private:
  struct Values {
    bool rightWarning = false;
    bool leftWarning = false;
    int mode = 0;
    double scaleAngle = 0.0;
    double knobValue = 0.0;
    bool toggleState = false;
    std::string snapshotFile;
    std::string preferencesFile;
  };

  bool inPhase(const char* function, std::initializer_list<Phase> allowed);
  bool refusedNull(const char* function, std::size_t n, const void* references, const void* values);
  const PanelVariable* lookUp(const char* function, BaseType type, fmi2ValueReference reference);
  bool settable(const char* function, const PanelVariable& v);
  fmi2Status statusQuery(const char* function, fmi2StatusKind kind, const void* value);
  bool openPanel();
  void exchangeWithPanel();
  fmi2Status stopPanel();

  std::string name_;
  fmi2CallbackFunctions callbacks_;
  bool visible_;
  bool loggingOn_;
  Application* application_;  // null between fmi2Terminate and the next initialization
  Values values_;
  Phase phase_ = Phase::instantiated;
  double startTime_ = 0.0;
  bool stopTimeDefined_ = false;
  double stopTime_ = 0.0;
  double time_ = 0.0;          // the last communication point reached
  bool closedByUser_ = false;  // a step found the window closed: the importer is to stop
};

}  // namespace harrow::panel_fmu

#endif
