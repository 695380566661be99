#ifndef HARROW_FMI_FMU_INSTANCE_H
#define HARROW_FMI_FMU_INSTANCE_H

// What one FMU of this tree supplies to the FMI layer (fmi/common): its variables, how their
// values are read and written, and the hooks of its life (set up, step, terminate, reset, and
// its states, if it has any). The layer owns everything else: the phases and the calls allowed
// in each, the argument checks, the logger, the statuses and the exports. A hook is called only
// in a phase where its FMI call is allowed and with arguments the layer has checked, so it never
// refuses a call for its phase, and it says why it cannot do something by returning it, never
// by logging.
//
// The importer serialises the calls on an instance; hooks run on the importer's thread.

#include <harrow/fmi/fmi2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harrow::fmi {

// Communication points are compared with this tolerance, relative to the larger of the time's
// magnitude and one second: an importer that accumulates its steps in doubles reaches a stop
// time or its next point within rounding, never exactly.
inline constexpr double kRelativeTimeTolerance = 1e-9;
double time_tolerance(double at);

// The phases of an instance (the numbers are those a model FMU's saved state holds).
enum class Phase : std::uint32_t {
  kInstantiated = 0,
  kInitialization = 1,
  kStepComplete = 2,
  kStepFailed = 3,
  kTerminated = 4,
  kError = 5,
  kFatal = 6,
};
const char* phase_name(Phase phase);

// The value-reference spaces of the base types: Integer and Enumeration share one.
enum class ValueSpace { kReal, kInteger, kBoolean, kString };
const char* space_name(ValueSpace space);

enum class Causality { kParameter, kInput, kOutput, kLocal };
enum class Variability { kConstant, kFixed, kTunable, kDiscrete, kContinuous };

// What the layer checks a call on a variable against.
struct VariableFacts {
  std::string_view name;
  Causality causality;
  Variability variability;
};

// What a hook that may fail did: fmi2OK, or fmi2Discard (fmi2DoStep only: the step was not
// done and the instance's run is over), fmi2Error or fmi2Fatal, with why in `message`. With
// fmi2OK, `message` is a note for the user (empty: none), logged as fmi2OK under logStatusOK.
struct Outcome {
  fmi2Status status = fmi2OK;
  std::string message;

  static Outcome ok() { return {}; }
  static Outcome ok(std::string note) { return {fmi2OK, std::move(note)}; }
  static Outcome discard(std::string why) { return {fmi2Discard, std::move(why)}; }
  static Outcome error(std::string why) { return {fmi2Error, std::move(why)}; }
};

// The layer's part of a saved state, which an FMU with states keeps with its own.
struct RunState {
  Phase phase = Phase::kInstantiated;
  double start_time = 0.0;
  double time = 0.0;  // the last communication point reached
};

class FmuInstance {
 public:
  virtual ~FmuInstance() = default;

  // The variable of `reference` in `space`; nothing when there is none.
  virtual std::optional<VariableFacts> variable(ValueSpace space, fmi2ValueReference reference) const = 0;

  // Values of variables that exist in that space. A check returns why a value is refused
  // (fmi2Discard: nothing is stored), or nothing when the value can be set.
  virtual fmi2Real get_real(fmi2ValueReference reference) const = 0;
  virtual fmi2Integer get_integer(fmi2ValueReference reference) const = 0;
  virtual fmi2Boolean get_boolean(fmi2ValueReference reference) const = 0;
  virtual fmi2String get_string(fmi2ValueReference) const { return ""; }
  virtual std::string refuse_real(fmi2ValueReference, fmi2Real) const { return {}; }
  virtual std::string refuse_integer(fmi2ValueReference, fmi2Integer) const { return {}; }
  virtual void set_real(fmi2ValueReference reference, fmi2Real value) = 0;
  virtual void set_integer(fmi2ValueReference reference, fmi2Integer value) = 0;
  virtual void set_boolean(fmi2ValueReference reference, bool value) = 0;
  virtual void set_string(fmi2ValueReference, std::string_view) {}

  // fmi2SetupExperiment, its times checked.
  virtual void set_up(double /*start_time*/) {}
  // fmi2ExitInitializationMode.
  virtual Outcome exit_initialization() { return Outcome::ok(); }
  // Why this FMU cannot step from `from` to `to` at all (beyond what it can count, say);
  // nothing when it can. Asked before the layer checks that `from` is the last point reached.
  virtual std::string refuse_step(double /*from*/, double /*to*/) const { return {}; }
  virtual Outcome step(double from, double to) = 0;
  virtual Outcome terminate() { return Outcome::ok(); }
  // Back to the start values, as just instantiated.
  virtual void reset() = 0;
  // fmi2Terminated: the FMU wants the run to end.
  virtual bool wants_to_stop() const { return false; }

  // The library is being unloaded (under the dynamic loader's lock) and the importer never
  // freed this instance: let go of whatever must not be waited for there.
  virtual void abandon() {}

  // FMU states (canGetAndSetFMUstate, canSerializeFMUstate): an FMU without them keeps these.
  virtual bool has_states() const { return false; }
  virtual std::vector<char> save_state(const RunState&) const { return {}; }
  // Why `bytes` (of the FMU's own kind: states of other kinds are refused before) are not a state
  // this instance can restore; nothing when they are.
  virtual std::string refuse_state(const char*, std::size_t) const { return "states are not supported"; }
  // Restores a state that refuse_state accepted.
  virtual RunState restore_state(const std::vector<char>&) { return {}; }
};

// What fmi2Instantiate was given, once the layer's checks (name, type, guid) have passed.
struct InstanceRequest {
  bool visible;
};

// Defined once by each FMU binary: its name for what it holds (the start of the message that
// refuses a second instance), the guid of its description (nothing, and why in `error`, when it
// cannot be computed), and the function that makes its instance (null, and why in `refusal`).
// Called under the layer's instance lock, with no other instance alive.
extern const char kOneInstanceReason[];
std::optional<std::string> description_guid(std::string& error);
std::unique_ptr<FmuInstance> make_instance(const InstanceRequest& request, std::string& refusal);

// `text` as a message may show it: printable ASCII as it is, every other byte as \xNN, at most
// `limit` bytes of `text` (the rest as "..."). For text that comes from outside the FMU.
std::string printable(std::string_view text, std::size_t limit = 256);

}  // namespace harrow::fmi

#endif
