#ifndef HARROW_FMI_COMMON_SLAVE_H
#define HARROW_FMI_COMMON_SLAVE_H

// One FMI 2.0 Co-Simulation instance as the importer sees it: the FMI state machine over the
// hooks of one FMU (FmuInstance). Each member function is one FMI call. It checks that the call
// is allowed in the instance's phase (the table in slave.cpp), checks its arguments, logs why
// it refuses before returning anything worse than fmi2OK, and moves the instance to the error
// phase whenever it returns fmi2Error and to the fatal phase whenever it returns fmi2Fatal.
// The exports (fmi2_exports.cpp) refuse every call of a fatal instance but fmi2FreeInstance.
//
// The importer serialises the calls on an instance; nothing here is shared between threads.

#include <harrow/fmi/fmi2.h>
#include <harrow/fmi/fmu_instance.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace harrow::fmi {

class Slave {
 public:
  Slave(std::string name, const fmi2CallbackFunctions& callbacks, bool logging_on,
        std::unique_ptr<FmuInstance> fmu);
  Slave(const Slave&) = delete;
  Slave& operator=(const Slave&) = delete;

  bool fatal() const { return phase_ == Phase::kFatal; }
  // Logs that `function` is refused because the instance is fatal; returns fmi2Fatal.
  fmi2Status refuse_when_fatal(const char* function) const;
  // Something escaped a hook, or memory ran out: the FMU's process-wide values may be half
  // changed. Logs without allocating and moves to the fatal phase.
  fmi2Status go_fatal(const char* function, const char* reason);
  void abandon() { fmu_->abandon(); }

  fmi2Status set_debug_logging(fmi2Boolean logging_on, std::size_t count, const fmi2String categories[]);
  fmi2Status setup_experiment(fmi2Boolean tolerance_defined, fmi2Real tolerance, fmi2Real start_time,
                              fmi2Boolean stop_time_defined, fmi2Real stop_time);
  fmi2Status enter_initialization_mode();
  fmi2Status exit_initialization_mode();
  fmi2Status do_step(fmi2Real current, fmi2Real step);
  fmi2Status terminate();
  fmi2Status reset();

  fmi2Status get_real(const fmi2ValueReference vr[], std::size_t n, fmi2Real value[]);
  fmi2Status get_integer(const fmi2ValueReference vr[], std::size_t n, fmi2Integer value[]);
  fmi2Status get_boolean(const fmi2ValueReference vr[], std::size_t n, fmi2Boolean value[]);
  fmi2Status get_string(const fmi2ValueReference vr[], std::size_t n, fmi2String value[]);
  fmi2Status set_real(const fmi2ValueReference vr[], std::size_t n, const fmi2Real value[]);
  fmi2Status set_integer(const fmi2ValueReference vr[], std::size_t n, const fmi2Integer value[]);
  fmi2Status set_boolean(const fmi2ValueReference vr[], std::size_t n, const fmi2Boolean value[]);
  fmi2Status set_string(const fmi2ValueReference vr[], std::size_t n, const fmi2String value[]);

  fmi2Status get_state(fmi2FMUstate* state);
  fmi2Status set_state(fmi2FMUstate state);
  fmi2Status free_state(fmi2FMUstate* state);
  fmi2Status serialized_state_size(fmi2FMUstate state, std::size_t* size);
  fmi2Status serialize_state(fmi2FMUstate state, fmi2Byte bytes[], std::size_t size);
  fmi2Status deserialize_state(const fmi2Byte bytes[], std::size_t size, fmi2FMUstate* state);

  fmi2Status get_status(fmi2StatusKind kind, fmi2Status* value);
  fmi2Status get_real_status(fmi2StatusKind kind, fmi2Real* value);
  fmi2Status get_integer_status(fmi2StatusKind kind, fmi2Integer* value);
  fmi2Status get_boolean_status(fmi2StatusKind kind, fmi2Boolean* value);
  fmi2Status get_string_status(fmi2StatusKind kind, fmi2String* value);

  // A function of a capability no FMU of this tree has (derivatives, asynchronous steps).
  fmi2Status call_unsupported(const char* function);

 private:
  struct SavedState {
    std::vector<char> bytes;
  };

  void log(fmi2Status status, const char* category, const std::string& message) const;
  fmi2Status fail(const std::string& message);
  fmi2Status discard(const std::string& message) const;
  fmi2Status finish(const char* function, const Outcome& outcome);
  bool allowed(const char* function);
  bool refused_null(const char* function, std::size_t n, const void* references, const void* values);
  std::optional<VariableFacts> look_up(const char* function, ValueSpace space, fmi2ValueReference reference);
  bool settable(const char* function, const VariableFacts& v);
  template <class Value, class Read>
  fmi2Status get(const char* function, ValueSpace space, const fmi2ValueReference vr[], std::size_t n,
                 Value value[], Read read);
  template <class Value, class Refuse, class Store>
  fmi2Status set(const char* function, ValueSpace space, const fmi2ValueReference vr[], std::size_t n,
                 const Value value[], Refuse refuse, Store store);
  bool status_query(const char* function, const void* value);
  SavedState* known(fmi2FMUstate state) const;
  bool states_supported(const char* function);
  void start_over();
  fmi2Status unsupported(const char* function);

  std::string name_;
  fmi2CallbackFunctions callbacks_;
  // Kept for fmi2SetDebugLogging; the FMUs have no debug messages: they log only why they refuse
  // a call or a value, and always do.
  bool logging_on_;
  std::unique_ptr<FmuInstance> fmu_;
  Phase phase_ = Phase::kInstantiated;
  bool experiment_set_ = false;
  bool stop_time_defined_ = false;
  double stop_time_ = 0.0;
  double start_time_ = 0.0;
  double time_ = 0.0;  // the last communication point reached
  std::vector<std::unique_ptr<SavedState>> states_;
};

}  // namespace harrow::fmi

#endif
