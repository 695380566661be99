/*
 * Implements the FMI 2.0 co-simulation calls for one instance of the linked model, with a phase
 * that gates each call. The usual run is setupExperiment, enterInitializationMode and
 * exitInitializationMode, then doStep calls, then terminate; fmi2Reset returns the instance to
 * instantiated from any phase. A refused call logs under logStatusError and moves the instance to
 * the error phase. A refused value or status query logs under logStatusDiscard and leaves the
 * phase as it was. Variables other than the period are read and written in place in the model's
 * storage, and FMU states are encoded byte vectors that the instance owns in states_.
 */
#include "slave.h"

#include "model_interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace harrow::fmi {

namespace {

// These are the only two categories fmi2SetDebugLogging accepts; each log call passes the one that
// matches its status.
constexpr const char* kErrorCategory = "logStatusError";
constexpr const char* kDiscardCategory = "logStatusDiscard";
// With start 0 and period 0.5, a time within 1.5e-9 of 1.5 counts as cycle 3's time.
constexpr double kRelativeTimeTolerance = 1e-9;
// A step of more cycles than this is refused rather than left to run for hours.
constexpr double kMaxCyclesPerStep = 1e9;
// Cycle indices are counted exactly in doubles up to 2^53.
constexpr double kMaxCycleIndex = 9.0e15;

// Error is handled after the switch, so any value, even one outside the enumerators, yields a
// name.
const char* phaseName(Slave::Phase phase) {
  switch (phase) {
    case Slave::Phase::instantiated:
      return "instantiated";
    case Slave::Phase::initialization:
      return "initialization mode";
    case Slave::Phase::stepComplete:
      return "step complete";
    case Slave::Phase::stepFailed:
      return "step failed";
    case Slave::Phase::terminated:
      return "terminated";
    case Slave::Phase::error:
      break;
  }
  return "error";
}

std::string referenceText(fmi2ValueReference reference) { return std::to_string(reference); }

// 17 significant digits let a double's text read back as the same value.
std::string realText(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// Integer and Enumeration variables share one reference space, so a failed Integer lookup names
// both.
const char* spaceName(ReferenceSpace space) {
  switch (space) {
    case ReferenceSpace::real:
      return "Real";
    case ReferenceSpace::integer:
      return "Integer or Enumeration";
    case ReferenceSpace::boolean:
      break;
  }
  return "Boolean";
}

}  // namespace

// The simulator_ record is handed to the interface before initializeModel runs PmiInit, so the
// interface already holds it then.
Slave::Slave(std::string name, const fmi2CallbackFunctions& callbacks, bool loggingOn,
             ModelVariables variables)
    : name_(std::move(name)), callbacks_(callbacks), loggingOn_(loggingOn), variables_(std::move(variables)) {
  PmiInitValues(&simulator_);
  initializeModel();
}

// The interface keeps the hook record's address: it must not outlive the instance.
Slave::~Slave() {
  // PmiStop runs while the record is still registered; only after that is it withdrawn.
  PmiStop();
  PmiInitValues(nullptr);
}

void Slave::initializeModel() {
  // Every run field goes back to its start value, and the period returns to kDefaultPeriod,
  // whatever a host set before.
  PmiInit();
  phase_ = Phase::instantiated;
  experimentSet_ = false;
  startTime_ = 0.0;
  stopTimeDefined_ = false;
  stopTime_ = 0.0;
  period_ = kDefaultPeriod;
  lastCycle_ = 0;
  time_ = 0.0;
}

void Slave::log(fmi2Status status, const char* category, const std::string& message) const {
  // The message is passed as the argument of "%s", so a '%' in it is printed rather than read as a
  // directive. With no logger, nothing is reported.
  if (callbacks_.logger != nullptr)
    callbacks_.logger(callbacks_.componentEnvironment, name_.c_str(), status, category, "%s",
                      message.c_str());
}

fmi2Status Slave::fail(const std::string& message) {
  // From the error phase, a call that checks the phase passes only if it lists Phase::error, as
  // fmi2Reset, the getters and fmi2SetFMUstate do.
  log(fmi2Error, kErrorCategory, message);
  phase_ = Phase::error;
  return fmi2Error;
}

bool Slave::inPhase(const char* function, std::initializer_list<Phase> allowed) {
  // The phase named in the message is the one before fail switches it to error.
  if (std::find(allowed.begin(), allowed.end(), phase_) != allowed.end())
    return true;
  fail(std::string(function) + " is not allowed in the phase \"" + phaseName(phase_) + "\"");
  return false;
}

bool Slave::refusedNull(const char* function, std::size_t n, const void* references, const void* values) {
  // With n 0 the arrays are never read, so null pointers are accepted; otherwise both must be set.
  if (n == 0 || (references != nullptr && values != nullptr))
    return false;
  fail(std::string(function) + ": " + (references == nullptr ? "vr" : "value") + " is a null pointer for " +
       std::to_string(n) + " values");
  return true;
}

const FmuVariable* Slave::lookUp(const char* function, ReferenceSpace space, fmi2ValueReference reference) {
  // A reference from the wrong space fails like an unknown one: a Boolean reference passed to
  // fmi2GetReal finds nothing in the Real space.
  const FmuVariable* v = variables_.find(space, reference);
  if (v == nullptr) {
    fail(std::string(function) + ": the model has no " + spaceName(space) + " variable of value reference " +
         referenceText(reference));
  }
  return v;
}

// Inputs from instantiation to the end of the run's steps; the period, being fixed, only until
// initialization ends; outputs and locals are computed by the model and never set.
bool Slave::settable(const char* function, const FmuVariable& v) {
  const std::string what = std::string(function) + ": " + v.name;
  // stepFailed is not among the phases listed for inputs, so inputs cannot be set after a failed
  // step. Outputs and locals leave the switch and fail below.
  switch (v.causality) {
    case Causality::input:
      if (phase_ == Phase::instantiated || phase_ == Phase::initialization || phase_ == Phase::stepComplete)
        return true;
      fail(what + " cannot be set in the phase \"" + phaseName(phase_) + "\"");
      return false;
    case Causality::parameter:
      if (phase_ == Phase::instantiated || phase_ == Phase::initialization)
        return true;
      fail(what + " is a fixed parameter: it can be set only before initialization ends");
      return false;
    case Causality::output:
    case Causality::local:
      break;
  }
  fail(what + " is " + (v.causality == Causality::output ? "an output" : "a local") +
       " of the model, which every cycle computes; only inputs and the period can be set");
  return false;
}

fmi2Status Slave::setDebugLogging(fmi2Boolean loggingOn, std::size_t count, const fmi2String categories[]) {
  if (!inPhase("fmi2SetDebugLogging", {Phase::instantiated, Phase::initialization, Phase::stepComplete,
                                       Phase::stepFailed, Phase::terminated, Phase::error}))
    return fmi2Error;
  if (count > 0 && categories == nullptr)
    return fail("fmi2SetDebugLogging: categories is a null pointer for " + std::to_string(count) +
                " categories");
  // All categories are checked before loggingOn_ changes, so one unknown or null category fails
  // the whole call and leaves the flag as it was.
  for (std::size_t i = 0; i < count; ++i) {
    const fmi2String c = categories[i];
    if (c == nullptr || (std::strcmp(c, kErrorCategory) != 0 && std::strcmp(c, kDiscardCategory) != 0)) {
      return fail(std::string("fmi2SetDebugLogging: unknown log category \"") +
                  (c != nullptr ? c : "(null)") + "\"; the categories are " + kErrorCategory + " and " +
                  kDiscardCategory);
    }
  }
  loggingOn_ = loggingOn != fmi2False;
  return fmi2OK;
}

fmi2Status Slave::setupExperiment(fmi2Boolean, fmi2Real, fmi2Real startTime, fmi2Boolean stopTimeDefined,
                                  fmi2Real stopTime) {
  // Allowed only in instantiated, so the experiment is fixed once initialization starts; the
  // tolerance arguments are ignored.
  if (!inPhase("fmi2SetupExperiment", {Phase::instantiated}))
    return fmi2Error;
  if (!std::isfinite(startTime))
    return fail("fmi2SetupExperiment: startTime " + realText(startTime) + " is not a finite time");
  // A stopTime equal to startTime is accepted, and NaN fails both comparisons. stopTime_ is stored
  // even when undefined, but doStep reads it only when stopTimeDefined_ is set.
  if (stopTimeDefined != fmi2False && !(stopTime >= startTime && std::isfinite(stopTime))) {
    return fail("fmi2SetupExperiment: stopTime " + realText(stopTime) +
                " is not a finite time from startTime " + realText(startTime) + " on");
  }
  experimentSet_ = true;
  startTime_ = startTime;
  // time_ starts at startTime, so fmi2GetRealStatus reports that value until a step completes.
  time_ = startTime;
  stopTimeDefined_ = stopTimeDefined != fmi2False;
  stopTime_ = stopTime;
  return fmi2OK;
}

fmi2Status Slave::enterInitializationMode() {
  if (!inPhase("fmi2EnterInitializationMode", {Phase::instantiated}))
    return fmi2Error;
  // experimentSet_ is false after instantiation and after every reset, so a reset run must call
  // fmi2SetupExperiment again.
  if (!experimentSet_)
    return fail("fmi2EnterInitializationMode: fmi2SetupExperiment must come first");
  phase_ = Phase::initialization;
  return fmi2OK;
}

fmi2Status Slave::exitInitializationMode() {
  if (!inPhase("fmi2ExitInitializationMode", {Phase::initialization}))
    return fmi2Error;
  // From here on steps are allowed and the period can no longer be set.
  phase_ = Phase::stepComplete;
  return fmi2OK;
}

fmi2Status Slave::terminate() {
  if (!inPhase("fmi2Terminate", {Phase::stepComplete, Phase::stepFailed}))
    return fmi2Error;
  // The model is stopped here and again in the destructor; the terminated phase still allows the
  // getters, states and reset.
  PmiStop();
  phase_ = Phase::terminated;
  return fmi2OK;
}

// The start values: the state right after the interface's init (its reset would clear the
// booleans the init sets).
fmi2Status Slave::reset() {
  if (!inPhase("fmi2Reset", {Phase::instantiated, Phase::initialization, Phase::stepComplete,
                             Phase::stepFailed, Phase::terminated, Phase::error}))
    return fmi2Error;
  initializeModel();
  return fmi2OK;
}

// Values may be read from initialization on; after an error they are there for debugging.
template <class Value, class Read>
fmi2Status Slave::get(const char* function, ReferenceSpace space, const fmi2ValueReference vr[],
                      std::size_t n, Value value[], Read read) {
  if (!inPhase(function, {Phase::initialization, Phase::stepComplete, Phase::stepFailed, Phase::terminated,
                          Phase::error}))
    return fmi2Error;
  if (refusedNull(function, n, vr, value))
    return fmi2Error;
  // A failed lookup stops the loop, leaving earlier entries of value filled and later ones
  // untouched.
  for (std::size_t i = 0; i < n; ++i) {
    const FmuVariable* v = lookUp(function, space, vr[i]);
    if (v == nullptr)
      return fmi2Error;
    value[i] = read(*v);
  }
  return fmi2OK;
}

fmi2Status Slave::getReal(const fmi2ValueReference vr[], std::size_t n, fmi2Real value[]) {
  // The period has no address in the model and is read from period_. Other Reals are copied out
  // with memcpy, which needs no alignment.
  return get("fmi2GetReal", ReferenceSpace::real, vr, n, value, [this](const FmuVariable& v) {
    if (v.address == nullptr)
      return period_;
    double x;
    std::memcpy(&x, v.address, sizeof x);
    return x;
  });
}

fmi2Status Slave::getInteger(const fmi2ValueReference vr[], std::size_t n, fmi2Integer value[]) {
  // Enumeration references arrive here too and are read from the same 32-bit storage.
  return get("fmi2GetInteger", ReferenceSpace::integer, vr, n, value, [](const FmuVariable& v) {
    std::int32_t x;
    std::memcpy(&x, v.address, sizeof x);
    return static_cast<fmi2Integer>(x);
  });
}

fmi2Status Slave::getBoolean(const fmi2ValueReference vr[], std::size_t n, fmi2Boolean value[]) {
  // The model reads a boolean byte other than 1 as false.
  return get("fmi2GetBoolean", ReferenceSpace::boolean, vr, n, value,
             [](const FmuVariable& v) { return *v.address == 1 ? fmi2True : fmi2False; });
}

fmi2Status Slave::getString(const fmi2ValueReference vr[], std::size_t n, fmi2String value[]) {
  if (!inPhase("fmi2GetString", {Phase::initialization, Phase::stepComplete, Phase::stepFailed,
                                 Phase::terminated, Phase::error}))
    return fmi2Error;
  if (refusedNull("fmi2GetString", n, vr, value))
    return fmi2Error;
  // The model has no String variables, so any reference fails; the message names only the first
  // one.
  if (n > 0)
    return fail("fmi2GetString: the model has no String variable of value reference " + referenceText(vr[0]));
  return fmi2OK;
}

// Every value is checked before any is stored, so a refused call changes nothing.
fmi2Status Slave::setReal(const fmi2ValueReference vr[], std::size_t n, const fmi2Real value[]) {
  if (refusedNull("fmi2SetReal", n, vr, value))
    return fmi2Error;
  // targets holds the checked variables in vr order, so the store loop can index it the same way
  // it indexes value.
  std::vector<const FmuVariable*> targets;
  for (std::size_t i = 0; i < n; ++i) {
    const FmuVariable* v = lookUp("fmi2SetReal", ReferenceSpace::real, vr[i]);
    if (v == nullptr || !settable("fmi2SetReal", *v))
      return fmi2Error;
    // A bad period is a Discard, not an Error: nothing is stored and the phase stays as it was, so
    // the caller may retry. For n 2, with a valid model Real first and period 0 second, neither
    // value is stored.
    if (v->address == nullptr && !(std::isfinite(value[i]) && value[i] > 0.0)) {
      log(fmi2Discard, kDiscardCategory,
          "fmi2SetReal: the period must be a finite number of seconds above 0, not " + realText(value[i]));
      return fmi2Discard;
    }
    targets.push_back(v);
  }
  for (std::size_t i = 0; i < n; ++i) {
    // A period set here changes cycleTime for every later step, including the lastCycleBy of the
    // next step's start.
    if (targets[i]->address == nullptr)
      period_ = value[i];
    else
      std::memcpy(targets[i]->address, &value[i], sizeof(double));
  }
  return fmi2OK;
}

fmi2Status Slave::setInteger(const fmi2ValueReference vr[], std::size_t n, const fmi2Integer value[]) {
  if (refusedNull("fmi2SetInteger", n, vr, value))
    return fmi2Error;
  std::vector<const FmuVariable*> targets;
  for (std::size_t i = 0; i < n; ++i) {
    const FmuVariable* v = lookUp("fmi2SetInteger", ReferenceSpace::integer, vr[i]);
    if (v == nullptr || !settable("fmi2SetInteger", *v))
      return fmi2Error;
    // Only Enumeration variables are range-checked, against their type's items; a value that no
    // item has is a Discard that leaves every value of the call unset.
    if (v->type == BaseType::enumeration && !variables_.enumerations[v->enumeration].holds(value[i])) {
      log(fmi2Discard, kDiscardCategory,
          "fmi2SetInteger: " + std::to_string(value[i]) + " is no item of the enumeration " +
              variables_.enumerations[v->enumeration].name + " of " + v->name +
              "; the value is left unchanged");
      return fmi2Discard;
    }
    targets.push_back(v);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t x = value[i];
    std::memcpy(targets[i]->address, &x, sizeof x);
  }
  return fmi2OK;
}

fmi2Status Slave::setBoolean(const fmi2ValueReference vr[], std::size_t n, const fmi2Boolean value[]) {
  if (refusedNull("fmi2SetBoolean", n, vr, value))
    return fmi2Error;
  std::vector<const FmuVariable*> targets;
  for (std::size_t i = 0; i < n; ++i) {
    const FmuVariable* v = lookUp("fmi2SetBoolean", ReferenceSpace::boolean, vr[i]);
    if (v == nullptr || !settable("fmi2SetBoolean", *v))
      return fmi2Error;
    targets.push_back(v);
  }
  for (std::size_t i = 0; i < n; ++i)
    *targets[i]->address = value[i] != fmi2False ? 1 : 0;
  return fmi2OK;
}

fmi2Status Slave::setString(const fmi2ValueReference vr[], std::size_t n, const fmi2String value[]) {
  if (refusedNull("fmi2SetString", n, vr, value))
    return fmi2Error;
  if (n > 0)
    return fail("fmi2SetString: the model has no String variable of value reference " + referenceText(vr[0]));
  return fmi2OK;
}

double Slave::timeTolerance(double at) const {
  // The tolerance is relative to the larger of |at| and the period, so it does not vanish near
  // time 0: at 0 with period 0.5 it is 5e-10.
  return kRelativeTimeTolerance * std::max(std::fabs(at), period_);
}

double Slave::cycleTime(std::uint64_t k) const { return startTime_ + static_cast<double>(k) * period_; }

// The last cycle whose time is at or before `at`, within the tolerance; 0 when there is none.
std::uint64_t Slave::lastCycleBy(double at) const {
  // The floored quotient is an estimate that rounding may leave one off, so the loops settle k on
  // the same cycleTime values the cycles run at. With start 0 and period 0.5, at 1.0 the bound is
  // 1.000000001 and the estimate is 2. Cycle 2 (time 1.0) is within the bound and cycle 3 (time
  // 1.5) is not, so the result is 2. Times before the start give a negative estimate and 0, and
  // the k > 0 test keeps the unsigned k from wrapping.
  const double bound = at + timeTolerance(at);
  const double estimate = std::floor((bound - startTime_) / period_);
  std::uint64_t k = estimate > 0.0 ? static_cast<std::uint64_t>(estimate) : 0;
  while (k > 0 && cycleTime(k) > bound)
    --k;
  while (cycleTime(k + 1) <= bound)
    ++k;
  return k;
}

fmi2Status Slave::doStep(fmi2Real current, fmi2Real step) {
  if (!inPhase("fmi2DoStep", {Phase::stepComplete}))
    return fmi2Error;
  // current is not compared with the end of the previous step; cycles are counted from it as
  // given.
  if (!std::isfinite(current) || !std::isfinite(step) || !(step > 0.0)) {
    return fail("fmi2DoStep: a step from " + realText(current) + " of " + realText(step) +
                " seconds; the step must be finite and above 0");
  }
  const double end = current + step;
  // A step may end up to the tolerance past stopTime, so a last step whose end rounds just above
  // stopTime is still run.
  if (stopTimeDefined_ && end > stopTime_ + timeTolerance(stopTime_)) {
    return fail("fmi2DoStep: the step ends at " + realText(end) + ", past the experiment's stopTime " +
                realText(stopTime_));
  }
  // Both limits are checked on doubles before any cast. The first caps the number of cycles in one
  // step; the second keeps indices below 2^53, where cycleTime and the casts in lastCycleBy still
  // count every cycle exactly.
  if ((end - startTime_) / period_ - (current - startTime_) / period_ > kMaxCyclesPerStep)
    return fail("fmi2DoStep: a step of " + realText(step) + " seconds would run more than 1e9 cycles");
  if ((end - startTime_) / period_ > kMaxCycleIndex)
    return fail("fmi2DoStep: the step ends at " + realText(end) +
                ", too far from startTime for cycles to be counted");
  // Runs the cycles after current up to end. With start 0 and period 0.5, a step of 0.5 from 1.0
  // runs cycle 3 alone, while a step of 0.2 runs none, and cycle 3 then runs in the step that
  // reaches 1.5.
  const std::uint64_t first = lastCycleBy(current) + 1;
  const std::uint64_t last = lastCycleBy(end);
  for (std::uint64_t k = first; k <= last; ++k) {
    const std::int32_t result = PmiStep();
    // A code other than 1 fails the call and moves the instance to error, not stepFailed. Cycles
    // already run keep their effect, lastCycle_ names the last of them, and time_ stays at the
    // previous step's end.
    if (result != 1) {
      return fail("fmi2DoStep: the model abandoned its cycle " + std::to_string(k) + " at time " +
                  realText(cycleTime(k)) + " (code " + std::to_string(result) +
                  "); the values are those of the cycle's start");
    }
    lastCycle_ = k;
  }
  // time_ advances only after every cycle has run, so fmi2LastSuccessfulTime never passes a failed
  // cycle.
  time_ = end;
  return fmi2OK;
}

std::vector<char> Slave::currentState() const {
  // Takes the run fields and the model's dump block, sized by the interface, and tags the bytes
  // with the model's checksum so that a state of another build is refused on restore.
  StateFields fields;
  fields.lastCycle = lastCycle_;
  fields.time = time_;
  fields.startTime = startTime_;
  fields.period = period_;
  fields.phase = static_cast<std::uint32_t>(phase_);
  fields.dump.resize(static_cast<std::size_t>(PmiGetDumpSize()));
  PmiGatherDumpData(fields.dump.data());
  return encodeState(fields, PmiGetCheckSum());
}

Slave::SavedState* Slave::known(fmi2FMUstate state) const {
  // Only pointers this instance created are matched, by address, so a freed, null or foreign state
  // is refused without being dereferenced.
  for (const auto& s : states_) {
    if (s.get() == state)
      return s.get();
  }
  return nullptr;
}

fmi2Status Slave::restore(const std::vector<char>& bytes) {
  std::string error;
  const auto fields = decodeState(bytes.data(), bytes.size(), PmiGetCheckSum(),
                                  static_cast<std::size_t>(PmiGetDumpSize()), error);
  // On a decode failure nothing is changed before fail moves the instance to error.
  if (!fields)
    return fail("fmi2SetFMUstate: " + error);
  // A phase value above Phase::error's, or a period not above 0 (NaN included), is refused before
  // anything is restored.
  if (fields->phase > static_cast<std::uint32_t>(Phase::error) || !(fields->period > 0.0))
    return fail("fmi2SetFMUstate: the state's phase or period is not one an instance has");
  // The dump block is restored first, then the run fields. The instance takes the saved phase, so
  // a state saved in error restores to error.
  PmiRestoreDumpData(fields->dump.data());
  lastCycle_ = fields->lastCycle;
  time_ = fields->time;
  startTime_ = fields->startTime;
  period_ = fields->period;
  phase_ = static_cast<Phase>(fields->phase);
  experimentSet_ = true;
  return fmi2OK;
}

fmi2Status Slave::getState(fmi2FMUstate* state) {
  if (!inPhase("fmi2GetFMUstate", {Phase::instantiated, Phase::initialization, Phase::stepComplete,
                                   Phase::stepFailed, Phase::terminated, Phase::error}))
    return fmi2Error;
  if (state == nullptr)
    return fail("fmi2GetFMUstate: FMUstate is a null pointer");
  SavedState* target = nullptr;
  // A non-null *state must be this instance's and is overwritten in place. A null one gets a new
  // slot, which states_ owns until fmi2FreeFMUstate.
  if (*state != nullptr) {
    target = known(*state);
    if (target == nullptr)
      return fail("fmi2GetFMUstate: *FMUstate is not a state of this instance (nor null for a new one)");
  } else {
    states_.push_back(std::make_unique<SavedState>());
    target = states_.back().get();
  }
  target->bytes = currentState();
  *state = target;
  return fmi2OK;
}

fmi2Status Slave::setState(fmi2FMUstate state) {
  if (!inPhase("fmi2SetFMUstate", {Phase::instantiated, Phase::initialization, Phase::stepComplete,
                                   Phase::stepFailed, Phase::terminated, Phase::error}))
    return fmi2Error;
  // restore decodes the kept bytes again; a state refused there leaves the model's values as they
  // were, with the phase set to error.
  const SavedState* saved = known(state);
  if (saved == nullptr)
    return fail("fmi2SetFMUstate: the state is not one of this instance's (null, freed or foreign)");
  return restore(saved->bytes);
}

fmi2Status Slave::freeState(fmi2FMUstate* state) {
  // There is no phase check, so states can be freed in any phase; a null *state frees nothing and
  // succeeds.
  if (state == nullptr)
    return fail("fmi2FreeFMUstate: FMUstate is a null pointer");
  if (*state == nullptr)
    return fmi2OK;
  const auto it =
      std::find_if(states_.begin(), states_.end(), [state](const auto& s) { return s.get() == *state; });
  if (it == states_.end())
    return fail("fmi2FreeFMUstate: the state is not one of this instance's (freed already or foreign)");
  // Erasing the unique_ptr frees the state, and *state is then set to null so the caller's handle
  // no longer points at it.
  states_.erase(it);
  *state = nullptr;
  return fmi2OK;
}

fmi2Status Slave::serializedStateSize(fmi2FMUstate state, std::size_t* size) {
  // The size is that of the encoded bytes, header and dump together, which fmi2SerializeFMUstate
  // copies as they are.
  const SavedState* saved = known(state);
  if (saved == nullptr || size == nullptr) {
    return fail(std::string("fmi2SerializedFMUstateSize: ") +
                (size == nullptr ? "size is a null pointer" : "the state is not one of this instance's"));
  }
  *size = saved->bytes.size();
  return fmi2OK;
}

fmi2Status Slave::serializeState(fmi2FMUstate state, fmi2Byte bytes[], std::size_t size) {
  const SavedState* saved = known(state);
  if (saved == nullptr)
    return fail("fmi2SerializeFMUstate: the state is not one of this instance's");
  // The buffer may be larger than the state; only the state's bytes are written.
  if (bytes == nullptr || size < saved->bytes.size()) {
    return fail("fmi2SerializeFMUstate: the buffer holds " + std::to_string(bytes == nullptr ? 0 : size) +
                " bytes, the state needs " + std::to_string(saved->bytes.size()));
  }
  std::memcpy(bytes, saved->bytes.data(), saved->bytes.size());
  return fmi2OK;
}

// The bytes are checked here, so that a state that cannot be restored is refused when it is
// read rather than later.
fmi2Status Slave::deserializeState(const fmi2Byte bytes[], std::size_t size, fmi2FMUstate* state) {
  // Both pointers are checked before decoding; a size of 0 is then refused by decodeState as too
  // short.
  if (bytes == nullptr || state == nullptr) {
    return fail(std::string("fmi2DeSerializeFMUstate: ") +
                (bytes == nullptr ? "serializedState" : "FMUstate") + " is a null pointer");
  }
  std::string error;
  if (!decodeState(bytes, size, PmiGetCheckSum(), static_cast<std::size_t>(PmiGetDumpSize()), error))
    return fail("fmi2DeSerializeFMUstate: " + error);
  // The bytes are kept exactly as given, so serializing this state again returns them unchanged.
  states_.push_back(std::make_unique<SavedState>());
  states_.back()->bytes.assign(bytes, bytes + size);
  *state = states_.back().get();
  return fmi2OK;
}

// Steps never run asynchronously and never stop part-way: only the time of the last step and
// "not terminated" are there to report.
fmi2Status Slave::getStatus(fmi2StatusKind, fmi2Status* value) {
  // value is never written here: every fmi2StatusKind gets Discard.
  if (!inPhase("fmi2GetStatus", {Phase::stepComplete, Phase::stepFailed, Phase::terminated}))
    return fmi2Error;
  if (value == nullptr)
    return fail("fmi2GetStatus: value is a null pointer");
  log(fmi2Discard, kDiscardCategory, "fmi2GetStatus: steps never run asynchronously here");
  return fmi2Discard;
}

fmi2Status Slave::getRealStatus(fmi2StatusKind kind, fmi2Real* value) {
  if (!inPhase("fmi2GetRealStatus", {Phase::stepComplete, Phase::stepFailed, Phase::terminated}))
    return fmi2Error;
  if (value == nullptr)
    return fail("fmi2GetRealStatus: value is a null pointer");
  // Only fmi2LastSuccessfulTime is answered, with time_: the end of the last completed step, or
  // startTime before any step.
  if (kind != fmi2LastSuccessfulTime) {
    log(fmi2Discard, kDiscardCategory, "fmi2GetRealStatus: only fmi2LastSuccessfulTime is a Real status");
    return fmi2Discard;
  }
  *value = time_;
  return fmi2OK;
}

fmi2Status Slave::getIntegerStatus(fmi2StatusKind, fmi2Integer* value) {
  if (!inPhase("fmi2GetIntegerStatus", {Phase::stepComplete, Phase::stepFailed, Phase::terminated}))
    return fmi2Error;
  if (value == nullptr)
    return fail("fmi2GetIntegerStatus: value is a null pointer");
  log(fmi2Discard, kDiscardCategory, "fmi2GetIntegerStatus: there is no Integer status");
  return fmi2Discard;
}

fmi2Status Slave::getBooleanStatus(fmi2StatusKind kind, fmi2Boolean* value) {
  if (!inPhase("fmi2GetBooleanStatus", {Phase::stepComplete, Phase::stepFailed, Phase::terminated}))
    return fmi2Error;
  if (value == nullptr)
    return fail("fmi2GetBooleanStatus: value is a null pointer");
  if (kind != fmi2Terminated) {
    log(fmi2Discard, kDiscardCategory, "fmi2GetBooleanStatus: only fmi2Terminated is a Boolean status");
    return fmi2Discard;
  }
  *value = fmi2False;  // the model never asks to stop
  return fmi2OK;
}

fmi2Status Slave::getStringStatus(fmi2StatusKind, fmi2String* value) {
  if (!inPhase("fmi2GetStringStatus", {Phase::stepComplete, Phase::stepFailed, Phase::terminated}))
    return fmi2Error;
  if (value == nullptr)
    return fail("fmi2GetStringStatus: value is a null pointer");
  log(fmi2Discard, kDiscardCategory, "fmi2GetStringStatus: steps never run asynchronously here");
  return fmi2Discard;
}

fmi2Status Slave::unsupported(const char* function) {
  // Every call this FMU leaves out goes through fail, so such a call also moves the instance to
  // error.
  return fail(std::string(function) + " is not supported by this FMU (see its capability flags)");
}

}  // namespace harrow::fmi
