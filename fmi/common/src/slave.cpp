/*
 * Slave stands between the FMI 2.0 exports and an FmuInstance: each call is first checked against
 * a table of the phases that allow it, then against its arguments, and only then passed to the
 * FMU, whose Outcome is turned into a status and a log message. A refused call is logged through
 * the importer's logger and moves the instance to the error phase; a discard is logged without
 * changing the phase; a fatal outcome sets the fatal phase. The start time, the last communication
 * point reached and the stop time make each step continue where the last one ended. Saved states
 * are byte vectors owned by states_ and handed out by their addresses.
 */
#include "slave.h"

#include <harrow/fmi/state_format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace harrow::fmi {

namespace {

// These three names are the only categories fmi2SetDebugLogging accepts and the only ones this
// file logs under.
constexpr const char* kErrorCategory = "logStatusError";
constexpr const char* kDiscardCategory = "logStatusDiscard";
// Notes of calls that succeed (an FMU that gives none need not declare it).
constexpr const char* kOkCategory = "logStatusOK";

// ---- The calls allowed in each phase ----------------------------------------------------------
//
// The phases an instance of this tree reaches: no step runs asynchronously, so none is ever in
// progress or cancelled, and fmi2CancelStep is allowed nowhere. A fatal instance refuses
// everything (the exports see to that).

constexpr unsigned bit(Phase phase) { return 1u << static_cast<unsigned>(phase); }
// Each phase's bit is 1 shifted by its enumerator's value; Phase::kFatal's bit is in no mask
// below, so allowed() would refuse every function there.
constexpr unsigned kI = bit(Phase::kInstantiated);
constexpr unsigned kIm = bit(Phase::kInitialization);
constexpr unsigned kC = bit(Phase::kStepComplete);
constexpr unsigned kF = bit(Phase::kStepFailed);
constexpr unsigned kT = bit(Phase::kTerminated);
constexpr unsigned kE = bit(Phase::kError);
constexpr unsigned kAll = kI | kIm | kC | kF | kT | kE;
// Values are read from initialization on; after a failed step or an error, for debugging.
constexpr unsigned kReadable = kIm | kC | kF | kT | kE;
// Which variables may be set in which of these phases is settable()'s.
constexpr unsigned kWritable = kI | kIm | kC;

// One row of the table: a function's exported name and the mask of the phases in which it may be
// called.
struct AllowedCall {
  const char* function;
  unsigned phases;
};

// Rows are found by exact name, so each string must match the name the Slave passes to allowed()
// or call_unsupported(); a row with mask 0 is refused in every phase.
constexpr AllowedCall kAllowedCalls[] = {
    {"fmi2SetDebugLogging", kAll},
    {"fmi2Reset", kAll},
    {"fmi2SetupExperiment", kI},
    {"fmi2EnterInitializationMode", kI},
    {"fmi2ExitInitializationMode", kIm},
    {"fmi2Terminate", kC | kF},
    {"fmi2GetReal", kReadable},
    {"fmi2GetInteger", kReadable},
    {"fmi2GetBoolean", kReadable},
    {"fmi2GetString", kReadable},
    {"fmi2SetReal", kWritable},
    {"fmi2SetInteger", kWritable},
    {"fmi2SetBoolean", kWritable},
    {"fmi2SetString", kWritable},
    {"fmi2GetFMUstate", kAll},
    {"fmi2SetFMUstate", kAll},
    {"fmi2FreeFMUstate", kAll},
    {"fmi2SerializedFMUstateSize", kAll},
    {"fmi2SerializeFMUstate", kAll},
    {"fmi2DeSerializeFMUstate", kAll},
    {"fmi2GetDirectionalDerivative", kReadable},
    {"fmi2SetRealInputDerivatives", kI | kIm | kC},
    {"fmi2GetRealOutputDerivatives", kC | kF | kT | kE},
    {"fmi2DoStep", kC},
    {"fmi2CancelStep", 0},
    {"fmi2GetStatus", kC | kF | kT},
    {"fmi2GetRealStatus", kC | kF | kT},
    {"fmi2GetIntegerStatus", kC | kF | kT},
    {"fmi2GetBooleanStatus", kC | kF | kT},
    {"fmi2GetStringStatus", kC | kF | kT},
};

// A linear scan with strcmp; a name in no row gives 0, which allowed() refuses in every phase.
unsigned allowed_phases(const char* function) {
  for (const AllowedCall& call : kAllowedCalls) {
    if (std::strcmp(call.function, function) == 0)
      return call.phases;
  }
  return 0;
}

// %.17g prints enough digits for any double to read back as the same value, so a message shows the
// exact number: 0.1 prints as 0.10000000000000001, and 40 bytes hold the longest such text.
std::string real_text(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// kLocal and any value outside the enumeration both fall through to "a local".
const char* causality_name(Causality causality) {
  switch (causality) {
    case Causality::kParameter:
      return "a parameter";
    case Causality::kInput:
      return "an input";
    case Causality::kOutput:
      return "an output";
    case Causality::kLocal:
      break;
  }
  return "a local";
}

// ---- Saved states of other kinds ---------------------------------------------------------------

template <class T>
T field_at(const char* bytes, std::size_t at) {
  // memcpy reads a field at any offset without alignment, in the host's byte order; the caller
  // must have checked that at plus sizeof(T) lies within the bytes.
  T value;
  std::memcpy(&value, bytes + at, sizeof value);
  return value;
}

bool starts_with(const char* bytes, std::size_t size, const char (&magic)[8]) {
  // The size is checked first, so fewer than 8 bytes are never compared past their end.
  return size >= sizeof magic && std::memcmp(bytes, magic, sizeof magic) == 0;
}

// harrowSim's files of an FMU's state before they had a marker of their own: this FMU's marker,
// then version 1 (offset 8), the time (12), the state's size (20), its CRC-32 (28), the guid's
// length (32), the guid and the state; the sizes add up to the file's.
bool earlier_simulator_file(const char* bytes, std::size_t size) {
  constexpr std::size_t kStateSizeAt = 20;
  constexpr std::size_t kGuidLengthAt = 32;
  constexpr std::size_t kHeaderSize = 36;
  // The header size is checked before any field is read; this marker is also the FMU's own, so a
  // file counts as the earlier layout only when its version is 1 and its sizes add up exactly.
  if (!starts_with(bytes, size, state_format::kMagic) || size < kHeaderSize ||
      field_at<std::uint32_t>(bytes, state_format::kVersionAt) != 1)
    return false;
  const auto state_size = field_at<std::uint64_t>(bytes, kStateSizeAt);
  const auto guid_length = field_at<std::uint32_t>(bytes, kGuidLengthAt);
  // The two bounds are checked before the sum, so a huge state size cannot wrap the addition.
  // Example: 100 bytes with a 38-byte guid and a 26-byte state give 36 + 38 + 26 = 100, an earlier
  // file.
  return state_size <= size && guid_length <= size - state_size &&
         kHeaderSize + guid_length + state_size == size;
}

// Why `bytes` are a saved state of another kind than an FMU's own serialized state; empty when
// they are not one of the kinds this tree writes.
std::string other_kind(const char* bytes, std::size_t size) {
  // The newer simulator marker is checked first; a file with the FMU's own marker that fails the
  // earlier-layout test is left for the FMU to judge.
  constexpr const char* kNotOurs = ", not a state serialized by this FMU";
  if (starts_with(bytes, size, state_format::kSimulatorFmuStateMagic)) {
    return std::string(
               "the bytes are a state file saved by harrowSim (--save-state) from an FMU (\"HRWSIMFS\")") +
           kNotOurs + "; harrowSim reads it back itself with --load-state";
  }
  if (earlier_simulator_file(bytes, size)) {
    return std::string(
               "the bytes are a state file saved by an earlier harrowSim (--save-state) from an FMU "
               "(\"HRWFMUST\" in harrowSim's layout)") +
           kNotOurs + "; harrowSim reads it back itself with --load-state";
  }
  if (starts_with(bytes, size, state_format::kPluginStateMagic)) {
    return std::string(
               "the bytes are a harrowSim state file of a model plug-in (\"HRWSTATE\", saved by harrowSim "
               "--save-state)") +
           kNotOurs + "; save the state again from the FMU";
  }
  return {};
}

}  // namespace

// A relative tolerance that never shrinks below its value at 1: at 1000 it is 1000 times
// kRelativeTimeTolerance, and at 0.5 or 0 it is kRelativeTimeTolerance itself.
double time_tolerance(double at) { return kRelativeTimeTolerance * std::max(1.0, std::fabs(at)); }

// kFatal and any value outside the enumeration give "fatal"; the names appear in the refusal
// messages.
const char* phase_name(Phase phase) {
  switch (phase) {
    case Phase::kInstantiated:
      return "instantiated";
    case Phase::kInitialization:
      return "initialization mode";
    case Phase::kStepComplete:
      return "step complete";
    case Phase::kStepFailed:
      return "step failed";
    case Phase::kTerminated:
      return "terminated";
    case Phase::kError:
      return "error";
    case Phase::kFatal:
      break;
  }
  return "fatal";
}

const char* space_name(ValueSpace space) {
  switch (space) {
    case ValueSpace::kReal:
      return "Real";
    case ValueSpace::kInteger:
      return "Integer or Enumeration";
    case ValueSpace::kBoolean:
      return "Boolean";
    case ValueSpace::kString:
      break;
  }
  return "String";
}

// Copies at most limit characters, writing each byte outside printable ASCII, and each backslash,
// as \xNN so an escape is never ambiguous; a longer text ends in "...". Example: "a" followed by a
// newline becomes a\x0a.
std::string printable(std::string_view text, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      // "\xff" and its terminator take 5 of the 8 bytes.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  if (text.size() > limit)
    out += "...";
  return out;
}

Slave::Slave(std::string name, const fmi2CallbackFunctions& callbacks, bool logging_on,
             std::unique_ptr<FmuInstance> fmu)
    : name_(std::move(name)), callbacks_(callbacks), logging_on_(logging_on), fmu_(std::move(fmu)) {}

// The message is the argument of "%s", so a '%' in a variable's name or value is not read as a
// format.
void Slave::log(fmi2Status status, const char* category, const std::string& message) const {
  if (callbacks_.logger != nullptr)
    callbacks_.logger(callbacks_.componentEnvironment, name_.c_str(), status, category, "%s",
                      message.c_str());
}

// Every refusal goes through here, so any failed check leaves the instance in the error phase,
// where only the calls whose rows include kE are allowed, fmi2Reset among them.
fmi2Status Slave::fail(const std::string& message) {
  log(fmi2Error, kErrorCategory, message);
  phase_ = Phase::kError;
  return fmi2Error;
}

// A discard leaves the phase as it was.
fmi2Status Slave::discard(const std::string& message) const {
  log(fmi2Discard, kDiscardCategory, message);
  return fmi2Discard;
}

// Fatal messages go under the error category: the descriptions define no fatal one.
fmi2Status Slave::go_fatal(const char* function, const char* reason) {
  // The phase is set before the message is built; a reason too long for the buffer is cut by
  // snprintf, not overflowed.
  phase_ = Phase::kFatal;
  if (callbacks_.logger != nullptr) {
    char message[512];
    std::snprintf(message, sizeof message,
                  "%s: %s; the instance cannot go on (fmi2Fatal): free it and instantiate again", function,
                  reason);
    callbacks_.logger(callbacks_.componentEnvironment, name_.c_str(), fmi2Fatal, kErrorCategory, "%s",
                      message);
  }
  return fmi2Fatal;
}

// Leaves the phase, already fatal, as it is; each refused call is logged again.
fmi2Status Slave::refuse_when_fatal(const char* function) const {
  if (callbacks_.logger != nullptr) {
    char message[256];
    std::snprintf(message, sizeof message,
                  "%s is not allowed: an earlier call returned fmi2Fatal, only fmi2FreeInstance is",
                  function);
    callbacks_.logger(callbacks_.componentEnvironment, name_.c_str(), fmi2Fatal, kErrorCategory, "%s",
                      message);
  }
  return fmi2Fatal;
}

// Maps the FMU's Outcome to a status: fmi2OK logs a note only when there is one, fmi2Discard and
// fmi2Fatal go to their own paths, and any other status, fmi2Warning included, is logged and
// returned as fmi2Error with the error phase.
fmi2Status Slave::finish(const char* function, const Outcome& outcome) {
  switch (outcome.status) {
    case fmi2OK:
      if (!outcome.message.empty())
        log(fmi2OK, kOkCategory, std::string(function) + ": " + outcome.message);
      return fmi2OK;
    case fmi2Discard:
      return discard(std::string(function) + ": " + outcome.message);
    case fmi2Fatal:
      return go_fatal(function, outcome.message.c_str());
    default:
      return fail(std::string(function) + ": " + outcome.message);
  }
}

bool Slave::allowed(const char* function) {
  // Example: fmi2DoStep before initialization finds only kC in its row and not the instantiated
  // bit, so the call fails with "not allowed in the phase "instantiated"" and the instance enters
  // the error phase.
  if ((allowed_phases(function) & bit(phase_)) != 0)
    return true;
  fail(std::string(function) + " is not allowed in the phase \"" + phase_name(phase_) + "\"");
  return false;
}

bool Slave::refused_null(const char* function, std::size_t n, const void* references, const void* values) {
  // With n at 0 null arrays are accepted, as nothing is read; otherwise the message names vr when
  // it is null, else value.
  if (n == 0 || (references != nullptr && values != nullptr))
    return false;
  fail(std::string(function) + ": " + (references == nullptr ? "vr" : "value") + " is a null pointer for " +
       std::to_string(n) + " values");
  return true;
}

std::optional<VariableFacts> Slave::look_up(const char* function, ValueSpace space,
                                            fmi2ValueReference reference) {
  // An unknown reference in this value space is logged as an error and sets the error phase; the
  // empty result tells the caller to stop.
  auto v = fmu_->variable(space, reference);
  if (!v) {
    fail(std::string(function) + ": this FMU has no " + space_name(space) + " variable of value reference " +
         std::to_string(reference));
  }
  return v;
}

// Before initialization ends, parameters that are not constant and inputs (an input set before
// initialization is refused by some importers' rules, but common importers set them there, so it
// is accepted); once stepping, inputs and tunable parameters. Outputs and locals never.
bool Slave::settable(const char* function, const VariableFacts& v) {
  // Example: a fixed parameter set in step complete is a parameter but not tunable, so it gets the
  // "fixed" message; a constant parameter counts as no parameter at all and gets the phase
  // message.
  const bool input = v.causality == Causality::kInput;
  const bool parameter = v.causality == Causality::kParameter && v.variability != Variability::kConstant;
  const bool tunable = parameter && v.variability == Variability::kTunable;
  // Phases past step complete (step failed, terminated, error) allow no variable to be set.
  const bool can = (phase_ == Phase::kInstantiated || phase_ == Phase::kInitialization) ? input || parameter
                   : phase_ == Phase::kStepComplete                                     ? input || tunable
                                                                                        : false;
  if (can)
    return true;
  const std::string what =
      std::string(function) + ": " + std::string(v.name) + " is " + causality_name(v.causality);
  if (v.causality == Causality::kOutput || v.causality == Causality::kLocal)
    fail(what + " of the FMU, which it computes itself; only inputs and parameters can be set");
  else if (parameter && !tunable)
    fail(what + " that is fixed: it can be set only before initialization ends");
  else
    fail(what + " and cannot be set in the phase \"" + phase_name(phase_) + "\"");
  return false;
}

fmi2Status Slave::set_debug_logging(fmi2Boolean logging_on, std::size_t count,
                                    const fmi2String categories[]) {
  // Every category is checked before logging_on_ changes, so one unknown or null name refuses the
  // whole call; the named categories themselves are not stored.
  if (!allowed("fmi2SetDebugLogging"))
    return fmi2Error;
  if (count > 0 && categories == nullptr)
    return fail("fmi2SetDebugLogging: categories is a null pointer for " + std::to_string(count) +
                " categories");
  for (std::size_t i = 0; i < count; ++i) {
    const fmi2String c = categories[i];
    if (c == nullptr || (std::strcmp(c, kErrorCategory) != 0 && std::strcmp(c, kDiscardCategory) != 0 &&
                         std::strcmp(c, kOkCategory) != 0)) {
      return fail(std::string("fmi2SetDebugLogging: unknown log category \"") +
                  (c != nullptr ? printable(c) : "(null)") + "\"; the categories are " + kErrorCategory +
                  ", " + kDiscardCategory + " and " + kOkCategory);
    }
  }
  logging_on_ = logging_on != fmi2False;
  return fmi2OK;
}

// The tolerance is not used: every FMU here computes its steps exactly.
fmi2Status Slave::setup_experiment(fmi2Boolean, fmi2Real, fmi2Real start_time, fmi2Boolean stop_time_defined,
                                   fmi2Real stop_time) {
  if (!allowed("fmi2SetupExperiment"))
    return fmi2Error;
  // NaN fails isfinite; for the stop time NaN also fails stop >= start, so the negated test
  // refuses it, while a stopTime equal to startTime is accepted.
  if (!std::isfinite(start_time))
    return fail("fmi2SetupExperiment: startTime " + real_text(start_time) + " is not a finite time");
  if (stop_time_defined != fmi2False && !(stop_time >= start_time && std::isfinite(stop_time))) {
    return fail("fmi2SetupExperiment: stopTime " + real_text(stop_time) +
                " is not a finite time from startTime " + real_text(start_time) + " on");
  }
  experiment_set_ = true;
  // time_ starts at startTime, where the first fmi2DoStep must begin; stop_time_ is kept even when
  // undefined but is only read when stop_time_defined_ is set.
  start_time_ = start_time;
  time_ = start_time;
  stop_time_defined_ = stop_time_defined != fmi2False;
  stop_time_ = stop_time;
  fmu_->set_up(start_time);
  return fmi2OK;
}

fmi2Status Slave::enter_initialization_mode() {
  if (!allowed("fmi2EnterInitializationMode"))
    return fmi2Error;
  // This call and fmi2SetupExperiment share the instantiated phase, so this flag is what enforces
  // their order.
  if (!experiment_set_)
    return fail("fmi2EnterInitializationMode: fmi2SetupExperiment must come first");
  phase_ = Phase::kInitialization;
  return fmi2OK;
}

fmi2Status Slave::exit_initialization_mode() {
  if (!allowed("fmi2ExitInitializationMode"))
    return fmi2Error;
  const Outcome outcome = fmu_->exit_initialization();
  // The phase advances only on fmi2OK; otherwise finish logs, and an error or fatal outcome sets
  // its own phase while a discard leaves initialization mode in place.
  if (outcome.status != fmi2OK)
    return finish("fmi2ExitInitializationMode", outcome);
  phase_ = Phase::kStepComplete;
  return finish("fmi2ExitInitializationMode", outcome);
}

// The arguments first, then whether the step starts where the last one ended (after
// fmi2SetFMUstate, where the restored state ended).
fmi2Status Slave::do_step(fmi2Real current, fmi2Real step) {
  if (!allowed("fmi2DoStep"))
    return fmi2Error;
  if (!std::isfinite(current) || !std::isfinite(step) || !(step > 0.0)) {
    return fail("fmi2DoStep: a step from " + real_text(current) + " of " + real_text(step) +
                " seconds; the step must be finite and above 0");
  }
  const double end = current + step;
  // Example: with stopTime 10, a step from 9.5 of 0.5 ends at 10 and passes; an end a rounding
  // error past 10 is still within time_tolerance(10).
  if (stop_time_defined_ && end > stop_time_ + time_tolerance(stop_time_)) {
    return fail("fmi2DoStep: the step ends at " + real_text(end) + ", past the experiment's stopTime " +
                real_text(stop_time_));
  }
  // The FMU's own refusal comes before the continuity check, so its reason is reported even for a
  // step that also starts at the wrong time.
  if (const std::string why = fmu_->refuse_step(current, end); !why.empty())
    return fail("fmi2DoStep: " + why);
  // time_ is the end of the last successful step, the start time, or the time a restored state
  // reached; a step must start within the tolerance of it.
  if (std::fabs(current - time_) > time_tolerance(time_)) {
    return fail("fmi2DoStep: the step starts at " + real_text(current) +
                ", but the last communication point reached is " + real_text(time_));
  }
  const Outcome outcome = fmu_->step(current, end);
  // A discarded step leaves the step failed phase, where fmi2Terminate, reads, fmi2Reset and
  // states are allowed but not fmi2DoStep; time_ does not move.
  if (outcome.status == fmi2Discard)
    phase_ = Phase::kStepFailed;
  if (outcome.status != fmi2OK)
    return finish("fmi2DoStep", outcome);
  time_ = end;
  return fmi2OK;
}

fmi2Status Slave::terminate() {
  if (!allowed("fmi2Terminate"))
    return fmi2Error;
  // The phase becomes terminated only when the FMU returns fmi2OK.
  const Outcome outcome = fmu_->terminate();
  if (outcome.status != fmi2OK)
    return finish("fmi2Terminate", outcome);
  phase_ = Phase::kTerminated;
  return fmi2OK;
}

// Clears the experiment so fmi2SetupExperiment is needed again; states_ is not touched, so states
// saved before a reset stay usable.
void Slave::start_over() {
  phase_ = Phase::kInstantiated;
  experiment_set_ = false;
  stop_time_defined_ = false;
  stop_time_ = 0.0;
  start_time_ = 0.0;
  time_ = 0.0;
}

fmi2Status Slave::reset() {
  if (!allowed("fmi2Reset"))
    return fmi2Error;
  // Allowed in every phase but fatal, so this is how an instance leaves the error phase.
  fmu_->reset();
  start_over();
  return fmi2OK;
}

template <class Value, class Read>
fmi2Status Slave::get(const char* function, ValueSpace space, const fmi2ValueReference vr[], std::size_t n,
                      Value value[], Read read) {
  if (!allowed(function) || refused_null(function, n, vr, value))
    return fmi2Error;
  // Values are written as each reference is checked, so on an unknown reference the earlier
  // entries of value already hold their values.
  for (std::size_t i = 0; i < n; ++i) {
    if (!look_up(function, space, vr[i]))
      return fmi2Error;
    value[i] = read(vr[i]);
  }
  return fmi2OK;
}

fmi2Status Slave::get_real(const fmi2ValueReference vr[], std::size_t n, fmi2Real value[]) {
  return get("fmi2GetReal", ValueSpace::kReal, vr, n, value, [this](auto r) { return fmu_->get_real(r); });
}

fmi2Status Slave::get_integer(const fmi2ValueReference vr[], std::size_t n, fmi2Integer value[]) {
  return get("fmi2GetInteger", ValueSpace::kInteger, vr, n, value,
             [this](auto r) { return fmu_->get_integer(r); });
}

fmi2Status Slave::get_boolean(const fmi2ValueReference vr[], std::size_t n, fmi2Boolean value[]) {
  return get("fmi2GetBoolean", ValueSpace::kBoolean, vr, n, value,
             [this](auto r) { return fmu_->get_boolean(r); });
}

fmi2Status Slave::get_string(const fmi2ValueReference vr[], std::size_t n, fmi2String value[]) {
  return get("fmi2GetString", ValueSpace::kString, vr, n, value,
             [this](auto r) { return fmu_->get_string(r); });
}

// Every variable and value is checked before any is stored, so a refused call changes nothing.
template <class Value, class Refuse, class Store>
fmi2Status Slave::set(const char* function, ValueSpace space, const fmi2ValueReference vr[], std::size_t n,
                      const Value value[], Refuse refuse, Store store) {
  if (!allowed(function) || refused_null(function, n, vr, value))
    return fmi2Error;
  // First pass: each reference, whether it may be set, and the FMU's own refusal; the second loop
  // stores, and it is reached only when every entry passed.
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = look_up(function, space, vr[i]);
    if (!v || !settable(function, *v))
      return fmi2Error;
    // Only strings are checked for null values; numbers have none.
    if constexpr (std::is_same_v<Value, fmi2String>) {
      if (value[i] == nullptr)
        return fail(std::string(function) + ": the value of " + std::string(v->name) + " is a null pointer");
    }
    // A value the FMU refuses gives fmi2Discard, not an error, so the phase stays.
    if (const std::string why = refuse(vr[i], value[i]); !why.empty())
      return discard(std::string(function) + ": " + why);
  }
  for (std::size_t i = 0; i < n; ++i)
    store(vr[i], value[i]);
  return fmi2OK;
}

fmi2Status Slave::set_real(const fmi2ValueReference vr[], std::size_t n, const fmi2Real value[]) {
  return set(
      "fmi2SetReal", ValueSpace::kReal, vr, n, value,
      [this](auto r, auto x) { return fmu_->refuse_real(r, x); },
      [this](auto r, auto x) { fmu_->set_real(r, x); });
}

fmi2Status Slave::set_integer(const fmi2ValueReference vr[], std::size_t n, const fmi2Integer value[]) {
  return set(
      "fmi2SetInteger", ValueSpace::kInteger, vr, n, value,
      [this](auto r, auto x) { return fmu_->refuse_integer(r, x); },
      [this](auto r, auto x) { fmu_->set_integer(r, x); });
}

fmi2Status Slave::set_boolean(const fmi2ValueReference vr[], std::size_t n, const fmi2Boolean value[]) {
  // No Boolean or String value is refused here; any non-zero fmi2Boolean is stored as true.
  return set(
      "fmi2SetBoolean", ValueSpace::kBoolean, vr, n, value, [](auto, auto) { return std::string(); },
      [this](auto r, auto x) { fmu_->set_boolean(r, x != fmi2False); });
}

fmi2Status Slave::set_string(const fmi2ValueReference vr[], std::size_t n, const fmi2String value[]) {
  return set(
      "fmi2SetString", ValueSpace::kString, vr, n, value, [](auto, auto) { return std::string(); },
      [this](auto r, auto x) { fmu_->set_string(r, x); });
}

// ---- States -------------------------------------------------------------------------------------

Slave::SavedState* Slave::known(fmi2FMUstate state) const {
  // A linear search by address, so a handle is never dereferenced until it is found among the
  // states this instance owns; a freed or foreign one gives nullptr.
  for (const auto& s : states_) {
    if (s.get() == state)
      return s.get();
  }
  return nullptr;
}

bool Slave::states_supported(const char* function) {
  // An FMU without states fails every state call through unsupported(), which sets the error
  // phase.
  if (fmu_->has_states())
    return true;
  unsupported(function);
  return false;
}

fmi2Status Slave::get_state(fmi2FMUstate* state) {
  if (!allowed("fmi2GetFMUstate") || !states_supported("fmi2GetFMUstate"))
    return fmi2Error;
  if (state == nullptr)
    return fail("fmi2GetFMUstate: FMUstate is a null pointer");
  SavedState* target = nullptr;
  // A null *state asks for a new entry; a non-null one must already be this instance's and is
  // overwritten in place, keeping its address.
  if (*state != nullptr) {
    target = known(*state);
    if (target == nullptr)
      return fail("fmi2GetFMUstate: *FMUstate is not a state of this instance (nor null for a new one)");
  } else {
    states_.push_back(std::make_unique<SavedState>());
    target = states_.back().get();
  }
  // The FMU is given the phase, start time and communication point to save with its values;
  // set_state takes them back from restore_state.
  target->bytes = fmu_->save_state({phase_, start_time_, time_});
  *state = target;
  return fmi2OK;
}

fmi2Status Slave::set_state(fmi2FMUstate state) {
  if (!allowed("fmi2SetFMUstate") || !states_supported("fmi2SetFMUstate"))
    return fmi2Error;
  const SavedState* saved = known(state);
  if (saved == nullptr)
    return fail("fmi2SetFMUstate: the state is not one of this instance's (null, freed or foreign)");
  // The bytes are checked by the FMU before anything is restored, so a refused state leaves the
  // instance as it was except for the error phase.
  if (const std::string why = fmu_->refuse_state(saved->bytes.data(), saved->bytes.size()); !why.empty())
    return fail("fmi2SetFMUstate: " + why);
  const RunState run = fmu_->restore_state(saved->bytes);
  phase_ = run.phase;
  start_time_ = run.start_time;
  time_ = run.time;
  // experiment_set_ is set whatever phase the state was saved in.
  experiment_set_ = true;
  return fmi2OK;
}

fmi2Status Slave::free_state(fmi2FMUstate* state) {
  if (!allowed("fmi2FreeFMUstate") || !states_supported("fmi2FreeFMUstate"))
    return fmi2Error;
  if (state == nullptr)
    return fail("fmi2FreeFMUstate: FMUstate is a null pointer");
  // A null *state is freed without error.
  if (*state == nullptr)
    return fmi2OK;
  const auto it =
      std::find_if(states_.begin(), states_.end(), [state](const auto& s) { return s.get() == *state; });
  if (it == states_.end())
    return fail("fmi2FreeFMUstate: the state is not one of this instance's (freed already or foreign)");
  // Erasing the unique_ptr frees the entry, and *state is cleared, so a second free through the
  // same variable is a no-op.
  states_.erase(it);
  *state = nullptr;
  return fmi2OK;
}

fmi2Status Slave::serialized_state_size(fmi2FMUstate state, std::size_t* size) {
  if (!allowed("fmi2SerializedFMUstateSize") || !states_supported("fmi2SerializedFMUstateSize"))
    return fmi2Error;
  // The size is the count of the saved bytes, the same count fmi2SerializeFMUstate needs.
  const SavedState* saved = known(state);
  if (saved == nullptr || size == nullptr) {
    return fail(std::string("fmi2SerializedFMUstateSize: ") +
                (size == nullptr ? "size is a null pointer" : "the state is not one of this instance's"));
  }
  *size = saved->bytes.size();
  return fmi2OK;
}

fmi2Status Slave::serialize_state(fmi2FMUstate state, fmi2Byte bytes[], std::size_t size) {
  if (!allowed("fmi2SerializeFMUstate") || !states_supported("fmi2SerializeFMUstate"))
    return fmi2Error;
  const SavedState* saved = known(state);
  if (saved == nullptr)
    return fail("fmi2SerializeFMUstate: the state is not one of this instance's");
  // A larger buffer is accepted and only its first bytes are written; a null buffer is reported as
  // holding 0.
  if (bytes == nullptr || size < saved->bytes.size()) {
    return fail("fmi2SerializeFMUstate: the buffer holds " + std::to_string(bytes == nullptr ? 0 : size) +
                " bytes, the state needs " + std::to_string(saved->bytes.size()));
  }
  std::memcpy(bytes, saved->bytes.data(), saved->bytes.size());
  return fmi2OK;
}

// Saved states of the other kinds this tree writes are named, whether or not the FMU has states
// of its own; the FMU's own kind is checked here, so that a state that cannot be restored is
// refused when it is read rather than later.
fmi2Status Slave::deserialize_state(const fmi2Byte bytes[], std::size_t size, fmi2FMUstate* state) {
  if (!allowed("fmi2DeSerializeFMUstate"))
    return fmi2Error;
  if (bytes == nullptr || state == nullptr) {
    return fail(std::string("fmi2DeSerializeFMUstate: ") +
                (bytes == nullptr ? "serializedState" : "FMUstate") + " is a null pointer");
  }
  // Named before the support check, so such bytes are explained even by an FMU with no states.
  if (const std::string kind = other_kind(bytes, size); !kind.empty())
    return fail("fmi2DeSerializeFMUstate: " + kind);
  if (!states_supported("fmi2DeSerializeFMUstate"))
    return fmi2Error;
  if (const std::string why = fmu_->refuse_state(bytes, size); !why.empty())
    return fail("fmi2DeSerializeFMUstate: " + why);
  states_.push_back(std::make_unique<SavedState>());
  // The bytes are copied, so the importer's buffer may be reused as soon as the call returns.
  states_.back()->bytes.assign(bytes, bytes + size);
  *state = states_.back().get();
  return fmi2OK;
}

// ---- Status queries -----------------------------------------------------------------------------
//
// Steps never run asynchronously and never stop part-way: only the time of the last step and
// whether the FMU wants the run to end are there to report.

bool Slave::status_query(const char* function, const void* value) {
  if (!allowed(function))
    return false;
  if (value == nullptr) {
    fail(std::string(function) + ": value is a null pointer");
    return false;
  }
  return true;
}

fmi2Status Slave::get_status(fmi2StatusKind, fmi2Status* value) {
  if (!status_query("fmi2GetStatus", value))
    return fmi2Error;
  // After the checks this always discards, and *value is not written.
  return discard("fmi2GetStatus: steps never run asynchronously here");
}

fmi2Status Slave::get_real_status(fmi2StatusKind kind, fmi2Real* value) {
  if (!status_query("fmi2GetRealStatus", value))
    return fmi2Error;
  // Only fmi2LastSuccessfulTime is answered, with time_, the communication point the last
  // successful step reached.
  if (kind != fmi2LastSuccessfulTime)
    return discard("fmi2GetRealStatus: only fmi2LastSuccessfulTime is a Real status");
  *value = time_;
  return fmi2OK;
}

fmi2Status Slave::get_integer_status(fmi2StatusKind, fmi2Integer* value) {
  if (!status_query("fmi2GetIntegerStatus", value))
    return fmi2Error;
  return discard("fmi2GetIntegerStatus: there is no Integer status");
}

fmi2Status Slave::get_boolean_status(fmi2StatusKind kind, fmi2Boolean* value) {
  if (!status_query("fmi2GetBooleanStatus", value))
    return fmi2Error;
  if (kind != fmi2Terminated)
    return discard("fmi2GetBooleanStatus: only fmi2Terminated is a Boolean status");
  *value = fmu_->wants_to_stop() ? fmi2True : fmi2False;
  return fmi2OK;
}

fmi2Status Slave::get_string_status(fmi2StatusKind, fmi2String* value) {
  if (!status_query("fmi2GetStringStatus", value))
    return fmi2Error;
  return discard("fmi2GetStringStatus: steps never run asynchronously here");
}

// Refused in the phases where the function is not allowed as anywhere else; fmi2CancelStep,
// allowed in none of them, is simply not supported.
fmi2Status Slave::call_unsupported(const char* function) {
  // A function with phases in its row is first refused by phase as any other; fmi2CancelStep, with
  // 0, goes straight to unsupported. Both end in fmi2Error and the error phase.
  if (allowed_phases(function) != 0 && !allowed(function))
    return fmi2Error;
  return unsupported(function);
}

fmi2Status Slave::unsupported(const char* function) {
  return fail(std::string(function) + " is not supported by this FMU (see its capability flags)");
}

}  // namespace harrow::fmi
