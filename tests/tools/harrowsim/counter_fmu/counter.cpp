// A small FMI 2.0 Co-Simulation FMU of the tests' own, so that harrowSim's import is tested on
// an FMU the models' glue did not make. It counts the steps it takes while `enabled`; `angle`
// (count x increment + offset, a Real output) is what a panel's scale can follow. It checks the
// calls an importer makes as a strict FMU does: the guid, the state each call is allowed in,
// value references, and that every step starts where the last one ended.

#include <harrow/fmi/fmi2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The guid that fmi2Instantiate compares, byte for byte with strcmp, against the fmuGUID the
// importer passes. A description carrying any other guid gets no instance.
constexpr const char* kGuid = "{3c0f7e52-harrow-tests-counter-1}";
// Kept in the first field of Values. fmi2DeSerializeFMUstate rejects any byte image whose first
// unsigned differs from it.
constexpr unsigned kStateMagic = 0x434f554e;  // "COUN"

// The instance's lifecycle. Every stepping, reading or setting call checks it first. refuse moves
// the instance to kError, and only fmi2Reset or fmi2SetFMUstate, which overwrite the whole Values,
// leave that state.
enum class Mode { kInstantiated, kInitialization, kStepComplete, kTerminated, kError };

// Everything the FMU state consists of, in one plain struct. Get and set state are struct copies,
// and serializing is a memcpy of sizeof(Values) bytes, so a byte image depends on this exact
// layout.
struct Values {
  unsigned magic;
  // Real value reference 0, a parameter. It is added to the angle once per counted step and can be
  // set only in kInstantiated.
  double increment;
  // Real value reference 1, an input. It can be set in any state except kTerminated and kError.
  double offset;
  // Boolean value reference 0, stored only as fmi2True or fmi2False. While it is 0, a step moves
  // the time but not the count.
  int enabled;
  // Integer value reference 0. Integer value reference 1, the parity, is derived from it.
  int count;
  // Real value reference 3: the size of the latest step, or 0 before the first one.
  double last_step;
  // The communication point where the next fmi2DoStep must begin. fmi2SetupExperiment sets it, and
  // each step moves it to the step's end.
  double time;
  Mode mode;
};

// One instance. The importer's callback struct is copied in, so the logger can still be reached
// after fmi2Instantiate returns.
struct Counter {
  fmi2CallbackFunctions callbacks;
  // Holds at most 63 characters of the instance name; longer names are cut. The value-initialized
  // Counter{} keeps the buffer zero-terminated.
  char name[64];
  Values v;
};

// fmi2Component is an opaque pointer; each exported call turns it back into the Counter that
// fmi2Instantiate allocated.
Counter* counter_of(fmi2Component c) { return static_cast<Counter*>(c); }

// The common error path. It logs the reason through the importer's logger under the category
// logStatusError, switches the instance to kError and returns fmi2Error. With a null instance
// there is no logger to call, so it only returns fmi2Error.
fmi2Status refuse(Counter* c, const char* why) {
  if (c == nullptr)
    return fmi2Error;
  c->callbacks.logger(c->callbacks.componentEnvironment, c->name, fmi2Error, "logStatusError", "%s", why);
  c->v.mode = Mode::kError;
  return fmi2Error;
}

// Values exist to read from initialization mode on, including after fmi2Terminate, but not before
// initialization or after an error.
bool readable(const Counter* c) {
  return c->v.mode == Mode::kInitialization || c->v.mode == Mode::kStepComplete ||
         c->v.mode == Mode::kTerminated;
}

// Computed on every read and never stored. With the defaults (increment 1.5, offset 0) a count of
// 3 gives 4.5; with increment 2 and offset 0.5, one step gives 2.5.
double angle(const Values& v) { return v.count * v.increment + v.offset; }

}  // namespace

// The FMI functions are the library's exports (the build hides everything else).
#pragma GCC visibility push(default)
// NOLINTBEGIN(readability-identifier-naming): the FMI 2.0 functions
extern "C" {

const char* fmi2GetTypesPlatform(void) { return fmi2TypesPlatform; }
const char* fmi2GetVersion(void) { return fmi2Version; }

// The logging flag and the categories are ignored; only a null instance fails.
fmi2Status fmi2SetDebugLogging(fmi2Component c, fmi2Boolean, size_t, const fmi2String[]) {
  return c != nullptr ? fmi2OK : fmi2Error;
}

fmi2Component fmi2Instantiate(fmi2String instance_name, fmi2Type fmu_type, fmi2String fmu_guid, fmi2String,
                              const fmi2CallbackFunctions* functions, fmi2Boolean, fmi2Boolean) {
  // Without a logger no reason could be reported, so the instance is refused without one.
  if (functions == nullptr || functions->logger == nullptr)
    return nullptr;
  // No Counter exists yet to pass to refuse, so this logs directly under the name the importer
  // gave.
  const auto log = [&](const char* why) {
    functions->logger(functions->componentEnvironment, instance_name, fmi2Error, "logStatusError", "%s", why);
  };
  if (instance_name == nullptr || *instance_name == '\0') {
    log("no instance name");
    return nullptr;
  }
  if (fmu_type != fmi2CoSimulation) {
    log("the counter is a Co-Simulation FMU only");
    return nullptr;
  }
  if (fmu_guid == nullptr || std::strcmp(fmu_guid, kGuid) != 0) {
    log("the guid is not the counter's");
    return nullptr;
  }
  // The nothrow new makes an allocation failure come back to the importer as a null instance
  // rather than as an exception crossing the C interface.
  auto* c = new (std::nothrow) Counter{};
  if (c == nullptr)
    return nullptr;
  c->callbacks = *functions;
  std::strncpy(c->name, instance_name, sizeof c->name - 1);
  // The start values: increment 1.5, offset 0, enabled true, count 0, last step 0, time 0.
  // fmi2Reset repeats this list, so the two must change together.
  c->v = Values{kStateMagic, 1.5, 0.0, fmi2True, 0, 0.0, 0.0, Mode::kInstantiated};
  return c;
}

// counter_of(nullptr) yields a null pointer, and deleting it does nothing.
void fmi2FreeInstance(fmi2Component c) { delete counter_of(c); }

fmi2Status fmi2SetupExperiment(fmi2Component c, fmi2Boolean, fmi2Real, fmi2Real start_time, fmi2Boolean,
                               fmi2Real) {
  Counter* counter = counter_of(c);
  // The start time can be set only before initialization. Calling this later puts the instance
  // into kError.
  if (counter == nullptr || counter->v.mode != Mode::kInstantiated)
    return refuse(counter, "fmi2SetupExperiment outside the instantiated state");
  // The first fmi2DoStep must start at this time. The tolerance and stop-time arguments are
  // ignored.
  counter->v.time = start_time;
  return fmi2OK;
}

fmi2Status fmi2EnterInitializationMode(fmi2Component c) {
  Counter* counter = counter_of(c);
  if (counter == nullptr || counter->v.mode != Mode::kInstantiated)
    return refuse(counter, "fmi2EnterInitializationMode outside the instantiated state");
  // The second link of the only path to stepping: instantiated, then initialization, then step
  // complete.
  counter->v.mode = Mode::kInitialization;
  return fmi2OK;
}

fmi2Status fmi2ExitInitializationMode(fmi2Component c) {
  Counter* counter = counter_of(c);
  if (counter == nullptr || counter->v.mode != Mode::kInitialization)
    return refuse(counter, "fmi2ExitInitializationMode outside initialization mode");
  // From here fmi2DoStep is accepted, and Real and Boolean inputs can still be set.
  counter->v.mode = Mode::kStepComplete;
  return fmi2OK;
}

fmi2Status fmi2Terminate(fmi2Component c) {
  Counter* counter = counter_of(c);
  if (counter == nullptr || counter->v.mode != Mode::kStepComplete)
    return refuse(counter, "fmi2Terminate outside step mode");
  // A terminated instance can still be read but takes no steps and no input values.
  counter->v.mode = Mode::kTerminated;
  return fmi2OK;
}

fmi2Status fmi2Reset(fmi2Component c) {
  Counter* counter = counter_of(c);
  if (counter == nullptr)
    return fmi2Error;
  // Restores the start values, which also leaves kError. The copied callbacks and the name stay as
  // they were.
  counter->v = Values{kStateMagic, 1.5, 0.0, fmi2True, 0, 0.0, 0.0, Mode::kInstantiated};
  return fmi2OK;
}

fmi2Status fmi2GetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Real value[]) {
  Counter* counter = counter_of(c);
  if (counter == nullptr || !readable(counter))
    return refuse(counter, "fmi2GetReal in a state that has no values");
  // Slots are filled in order. An unknown reference stops the loop with the earlier slots already
  // written and the instance in kError.
  for (size_t i = 0; i < nvr; ++i) {
    const Values& v = counter->v;
    // Real value references 0 to 3 are increment, offset, angle and lastStep.
    switch (vr[i]) {
      case 0:
        value[i] = v.increment;
        break;
      case 1:
        value[i] = v.offset;
        break;
      case 2:
        value[i] = angle(v);
        break;
      case 3:
        value[i] = v.last_step;
        break;
      default:
        return refuse(counter, "fmi2GetReal: no such Real value reference");
    }
  }
  return fmi2OK;
}

fmi2Status fmi2GetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Integer value[]) {
  Counter* counter = counter_of(c);
  if (counter == nullptr || !readable(counter))
    return refuse(counter, "fmi2GetInteger in a state that has no values");
  for (size_t i = 0; i < nvr; ++i) {
    // Integer value reference 1 is the parity as enumeration values: 1 for an even count and 2 for
    // an odd one. At count 0 it reads 1, and after one step it reads 2.
    if (vr[i] == 0)
      value[i] = counter->v.count;
    else if (vr[i] == 1)
      value[i] = counter->v.count % 2 == 0 ? 1 : 2;
    else
      return refuse(counter, "fmi2GetInteger: no such Integer value reference");
  }
  return fmi2OK;
}

fmi2Status fmi2GetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Boolean value[]) {
  Counter* counter = counter_of(c);
  if (counter == nullptr || !readable(counter))
    return refuse(counter, "fmi2GetBoolean in a state that has no values");
  for (size_t i = 0; i < nvr; ++i) {
    if (vr[i] != 0)
      return refuse(counter, "fmi2GetBoolean: no such Boolean value reference");
    value[i] = counter->v.enabled;
  }
  return fmi2OK;
}

fmi2Status fmi2GetString(fmi2Component c, const fmi2ValueReference[], size_t nvr, fmi2String[]) {
  // A request for zero values succeeds in any state, even on a null instance. A request for any
  // other number fails, since there are no String variables.
  return nvr == 0 ? fmi2OK : refuse(counter_of(c), "the counter has no String variables");
}

fmi2Status fmi2SetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Real value[]) {
  Counter* counter = counter_of(c);
  if (counter == nullptr)
    return fmi2Error;
  for (size_t i = 0; i < nvr; ++i) {
    // The reference decides when setting is allowed. Setting value reference 0 after
    // fmi2EnterInitializationMode, for example, falls to the refusal and puts the instance into
    // kError.
    if (vr[i] == 0 && counter->v.mode == Mode::kInstantiated)
      counter->v.increment = value[i];
    else if (vr[i] == 1 && counter->v.mode != Mode::kTerminated && counter->v.mode != Mode::kError)
      counter->v.offset = value[i];
    else
      return refuse(counter, "fmi2SetReal: that variable cannot be set now");
  }
  return fmi2OK;
}

fmi2Status fmi2SetInteger(fmi2Component c, const fmi2ValueReference[], size_t nvr, const fmi2Integer[]) {
  // The only Integer variables are outputs, so any non-empty set is refused.
  return nvr == 0 ? fmi2OK : refuse(counter_of(c), "fmi2SetInteger: the counter's integers are outputs");
}

fmi2Status fmi2SetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                          const fmi2Boolean value[]) {
  Counter* counter = counter_of(c);
  if (counter == nullptr)
    return fmi2Error;
  for (size_t i = 0; i < nvr; ++i) {
    if (vr[i] != 0 || counter->v.mode == Mode::kTerminated || counter->v.mode == Mode::kError)
      return refuse(counter, "fmi2SetBoolean: that variable cannot be set now");
    // Any nonzero value is normalized to fmi2True.
    counter->v.enabled = value[i] != 0 ? fmi2True : fmi2False;
  }
  return fmi2OK;
}

fmi2Status fmi2SetString(fmi2Component c, const fmi2ValueReference[], size_t nvr, const fmi2String[]) {
  return nvr == 0 ? fmi2OK : refuse(counter_of(c), "the counter has no String variables");
}

fmi2Status fmi2DoStep(fmi2Component c, fmi2Real current_communication_point, fmi2Real communication_step_size,
                      fmi2Boolean) {
  Counter* counter = counter_of(c);
  if (counter == nullptr || counter->v.mode != Mode::kStepComplete)
    return refuse(counter, "fmi2DoStep outside step mode");
  Values& v = counter->v;
  // Written as a negated comparison so that a NaN step size is refused as well, since NaN > 0 is
  // false.
  if (!(communication_step_size > 0.0))
    return refuse(counter, "fmi2DoStep: the step size is not positive");
  // The tolerance is relative, 1e-9 of the current time, but never below 1e-9. After three 0.5 s
  // steps the time is 1.5: a step starting at 1.5 passes, and one restarting at 0 is refused.
  if (std::fabs(current_communication_point - v.time) > 1e-9 * std::fmax(1.0, std::fabs(v.time)))
    return refuse(counter, "fmi2DoStep: the step does not start where the last one ended");
  // With enabled off, only last_step and the time advance.
  if (v.enabled != 0)
    ++v.count;
  v.last_step = communication_step_size;
  // The time is taken from the argument, so a difference within the tolerance is not carried into
  // later checks.
  v.time = current_communication_point + communication_step_size;
  return fmi2OK;
}

// A non-null *state is reused and overwritten in place. A null one receives a new Values, which
// must be released with fmi2FreeFMUstate.
fmi2Status fmi2GetFMUstate(fmi2Component c, fmi2FMUstate* state) {
  Counter* counter = counter_of(c);
  if (counter == nullptr || state == nullptr)
    return refuse(counter, "fmi2GetFMUstate without a place for the state");
  if (*state == nullptr)
    *state = new (std::nothrow) Values{};
  if (*state == nullptr)
    return refuse(counter, "out of memory");
  *static_cast<Values*>(*state) = counter->v;
  return fmi2OK;
}

fmi2Status fmi2SetFMUstate(fmi2Component c, fmi2FMUstate state) {
  Counter* counter = counter_of(c);
  if (counter == nullptr || state == nullptr)
    return refuse(counter, "fmi2SetFMUstate without a state");
  // Copies the whole struct, mode and time included. A restored state therefore continues stepping
  // from its own saved time, whatever mode the instance was in.
  counter->v = *static_cast<const Values*>(state);
  return fmi2OK;
}

fmi2Status fmi2FreeFMUstate(fmi2Component c, fmi2FMUstate* state) {
  if (c == nullptr || state == nullptr)
    return fmi2Error;
  // *state may already be null, and deleting a null pointer does nothing.
  delete static_cast<Values*>(*state);
  *state = nullptr;
  return fmi2OK;
}

// Every state serializes to the same size, sizeof(Values), whatever its contents.
fmi2Status fmi2SerializedFMUstateSize(fmi2Component c, fmi2FMUstate, size_t* size) {
  if (c == nullptr || size == nullptr)
    return fmi2Error;
  *size = sizeof(Values);
  return fmi2OK;
}

fmi2Status fmi2SerializeFMUstate(fmi2Component c, fmi2FMUstate state, fmi2Byte bytes[], size_t size) {
  if (c == nullptr || state == nullptr || size != sizeof(Values))
    return refuse(counter_of(c), "fmi2SerializeFMUstate: wrong size");
  // The size check above ensures the importer's buffer is exactly one Values long.
  std::memcpy(bytes, state, sizeof(Values));
  return fmi2OK;
}

fmi2Status fmi2DeSerializeFMUstate(fmi2Component c, const fmi2Byte bytes[], size_t size,
                                   fmi2FMUstate* state) {
  Counter* counter = counter_of(c);
  Values v{};
  if (counter == nullptr || state == nullptr || size != sizeof(Values))
    return refuse(counter, "fmi2DeSerializeFMUstate: not a state of the counter");
  // Copies into an aligned local rather than reading a Values through the byte pointer.
  std::memcpy(&v, bytes, sizeof v);
  // Only images carrying the marker and taken in step-complete mode are accepted. A state captured
  // during initialization, for example, is refused.
  if (v.magic != kStateMagic || v.mode != Mode::kStepComplete)
    return refuse(counter, "fmi2DeSerializeFMUstate: not a state of the counter");
  // Allocates through fmi2GetFMUstate, so the result is freed by fmi2FreeFMUstate like any other
  // state. The copy first holds the current values, which the decoded ones then replace.
  fmi2FMUstate copy = nullptr;
  if (fmi2GetFMUstate(c, &copy) != fmi2OK)
    return fmi2Error;
  *static_cast<Values*>(copy) = v;
  *state = copy;
  return fmi2OK;
}

fmi2Status fmi2GetDirectionalDerivative(fmi2Component c, const fmi2ValueReference[], size_t,
                                        const fmi2ValueReference[], size_t, const fmi2Real[], fmi2Real[]) {
  // Each derivative and asynchronous call is unsupported; it fails and puts the instance into
  // kError.
  return refuse(counter_of(c), "the counter provides no directional derivatives");
}

fmi2Status fmi2SetRealInputDerivatives(fmi2Component c, const fmi2ValueReference[], size_t,
                                       const fmi2Integer[], const fmi2Real[]) {
  return refuse(counter_of(c), "the counter cannot interpolate inputs");
}

fmi2Status fmi2GetRealOutputDerivatives(fmi2Component c, const fmi2ValueReference[], size_t,
                                        const fmi2Integer[], fmi2Real[]) {
  return refuse(counter_of(c), "the counter has no output derivatives");
}

fmi2Status fmi2CancelStep(fmi2Component c) {
  return refuse(counter_of(c), "the counter never runs asynchronously");
}

fmi2Status fmi2GetStatus(fmi2Component c, const fmi2StatusKind, fmi2Status*) {
  // With no asynchronous step there is no status to report: fmi2Discard, with the output argument
  // left untouched.
  return c != nullptr ? fmi2Discard : fmi2Error;
}
fmi2Status fmi2GetRealStatus(fmi2Component c, const fmi2StatusKind, fmi2Real*) {
  return c != nullptr ? fmi2Discard : fmi2Error;
}
fmi2Status fmi2GetIntegerStatus(fmi2Component c, const fmi2StatusKind, fmi2Integer*) {
  return c != nullptr ? fmi2Discard : fmi2Error;
}
fmi2Status fmi2GetBooleanStatus(fmi2Component c, const fmi2StatusKind, fmi2Boolean*) {
  return c != nullptr ? fmi2Discard : fmi2Error;
}
fmi2Status fmi2GetStringStatus(fmi2Component c, const fmi2StatusKind, fmi2String*) {
  return c != nullptr ? fmi2Discard : fmi2Error;
}

}  // extern "C"
// NOLINTEND(readability-identifier-naming)
#pragma GCC visibility pop
