#ifndef HARROW_FMI_SLAVE_H
#define HARROW_FMI_SLAVE_H

// One FMI 2.0 Co-Simulation instance of the model the glue is linked into.
//
// The model keeps one record in the library's static storage, so a process holds at most one
// instance at a time (the description says canBeInstantiatedOnlyOncePerProcess). Each member
// function is one FMI call: it checks the instance's phase and its arguments, logs why it
// refuses, and moves the instance to the error phase whenever it returns fmi2Error.
//
// Time: cycle k (k = 1, 2, ...) of the model runs at startTime + k * period; a step from t to
// t + h runs every cycle whose time lies in (t, t + h], both ends compared with a relative
// tolerance of 1e-9, so that steps of exactly the period run one cycle each.
//
// The importer serialises the calls on an instance; nothing here is shared between threads.

#include "fmu_variables.h"
#include "saved_state.h"

#include <harrow/fmi/fmu_instance.h>
#include <harrow/fmi/fmi2.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace harrow::fmi {

class Slave final : public FmuInstance {
 public:
  // Phases an instance goes through; the numbers are those of a saved state.
  enum class Phase : std::uint32_t {
    instantiated = 0,
    initialization = 1,
    stepComplete = 2,
    stepFailed = 3,
    terminated = 4,
    error = 5,
  };

  Slave(std::string name, const fmi2CallbackFunctions& callbacks, bool loggingOn, ModelVariables variables);
  ~Slave() override;
  Slave(const Slave&) = delete;
  Slave& operator=(const Slave&) = delete;

  // Logs through the importer's logger, the message passed as an argument of "%s".
  void log(fmi2Status status, const char* category, const std::string& message) const;
  // Logs `message` as an error and moves to the error phase.
  fmi2Status fail(const std::string& message) override;

  fmi2Status setDebugLogging(fmi2Boolean loggingOn, std::size_t count,
                             const fmi2String categories[]) override;
  fmi2Status setupExperiment(fmi2Boolean toleranceDefined, fmi2Real tolerance, fmi2Real startTime,
                             fmi2Boolean stopTimeDefined, fmi2Real stopTime) override;
  fmi2Status enterInitializationMode() override;
  fmi2Status exitInitializationMode() override;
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

  fmi2Status doStep(fmi2Real current, fmi2Real step) override;

  fmi2Status getState(fmi2FMUstate* state) override;
  fmi2Status setState(fmi2FMUstate state) override;
  fmi2Status freeState(fmi2FMUstate* state) override;
  fmi2Status serializedStateSize(fmi2FMUstate state, std::size_t* size) override;
  fmi2Status serializeState(fmi2FMUstate state, fmi2Byte bytes[], std::size_t size) override;
  fmi2Status deserializeState(const fmi2Byte bytes[], std::size_t size, fmi2FMUstate* state) override;

  fmi2Status getStatus(fmi2StatusKind kind, fmi2Status* value) override;
  fmi2Status getRealStatus(fmi2StatusKind kind, fmi2Real* value) override;
  fmi2Status getIntegerStatus(fmi2StatusKind kind, fmi2Integer* value) override;
  fmi2Status getBooleanStatus(fmi2StatusKind kind, fmi2Boolean* value) override;
  fmi2Status getStringStatus(fmi2StatusKind kind, fmi2String* value) override;

  // A function whose capability the FMU does not have.
  fmi2Status unsupported(const char* function) override;

 private:
  struct SavedState {
    std::vector<char> bytes;
  };

  bool inPhase(const char* function, std::initializer_list<Phase> allowed);
  bool refusedNull(const char* function, std::size_t n, const void* references, const void* values);
  const FmuVariable* lookUp(const char* function, ReferenceSpace space, fmi2ValueReference reference);
  bool settable(const char* function, const FmuVariable& v);
  template <class Value, class Read>
  fmi2Status get(const char* function, ReferenceSpace space, const fmi2ValueReference vr[], std::size_t n,
                 Value value[], Read read);
  double timeTolerance(double at) const;
  double cycleTime(std::uint64_t k) const;
  std::uint64_t lastCycleBy(double at) const;
  void initializeModel();
  std::vector<char> currentState() const;
  SavedState* known(fmi2FMUstate state) const;
  fmi2Status restore(const std::vector<char>& bytes);

  std::string name_;
  fmi2CallbackFunctions callbacks_;
  // Kept for fmi2SetDebugLogging; the FMU has no debug messages: it logs only why it refuses a
  // call or a value, and always does.
  bool loggingOn_;
  ModelVariables variables_;
  PmiSimulator simulator_{};
  Phase phase_ = Phase::instantiated;
  bool experimentSet_ = false;
  double startTime_ = 0.0;
  bool stopTimeDefined_ = false;
  double stopTime_ = 0.0;
  double period_ = kDefaultPeriod;
  std::uint64_t lastCycle_ = 0;
  double time_ = 0.0;  // the last communication point reached
  std::vector<std::unique_ptr<SavedState>> states_;
};

}  // namespace harrow::fmi

#endif
