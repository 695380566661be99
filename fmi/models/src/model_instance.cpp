/*
 * Drives the linked model as an FmuInstance. Variables are read and written in place at their
 * addresses in the model's storage, except the period, which is kept in period_. Each step runs
 * the model's cycles whose times fall inside it. The refuse_* methods only check, returning an
 * empty string to accept or a reason to refuse; set_*, step and restore_state then act without
 * checking again. Every cycle time derives from start_time_ and period_, and a state carries the
 * interface's dump block together with those fields.
 */
#include "model_instance.h"

#include "model_interface.h"
#include "saved_state.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace harrow::fmi {

namespace {

// A step of more cycles than this is refused rather than left to run for hours.
constexpr double kMaxCyclesPerStep = 1e9;
// Cycle indices are counted exactly in doubles up to 2^53.
constexpr double kMaxCycleIndex = 9.0e15;

// 17 significant digits let the text read back as the same double, and 40 characters hold the
// longest such form with its sign and exponent.
std::string real_text(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

}  // namespace

// The interface gets the address of this instance's simulator_ record first, so it already holds
// the record when PmiInit runs.
ModelInstance::ModelInstance(ModelVariables variables) : variables_(std::move(variables)) {
  PmiInitValues(&simulator_);
  initialize_model();
}

// The interface keeps the hook record's address: it must not outlive the instance.
ModelInstance::~ModelInstance() {
  // PmiStop runs while the record is still registered; only after that is the record withdrawn.
  PmiStop();
  PmiInitValues(nullptr);
}

// The start values: the state right after the interface's init (its reset would clear the
// booleans the init sets).
void ModelInstance::initialize_model() {
  // A reset also brings back the default period and cycle count 0, along with the model's own
  // values.
  PmiInit();
  start_time_ = 0.0;
  period_ = kDefaultPeriod;
  last_cycle_ = 0;
}

// find's result is dereferenced as it stands, so `reference` must name a variable of `space`.
const FmuVariable& ModelInstance::variable_of(ValueSpace space, fmi2ValueReference reference) const {
  return *variables_.find(space, reference);
}

// Inputs from instantiation to the end of the run's steps; the period, being fixed, only until
// initialization ends; outputs and locals are computed by the model and never set.
std::optional<VariableFacts> ModelInstance::variable(ValueSpace space, fmi2ValueReference reference) const {
  const FmuVariable* v = variables_.find(space, reference);
  if (v == nullptr)
    return std::nullopt;
  // Parameters are fixed, other Real variables are continuous, and Integer, Enumeration and
  // Boolean variables are discrete.
  const Variability variability = v->causality == Causality::kParameter ? Variability::kFixed
                                  : v->type == BaseType::kReal          ? Variability::kContinuous
                                                                        : Variability::kDiscrete;
  return VariableFacts{v->name, v->causality, variability};
}

// A null address marks the period, whose value lives in period_. Other Reals are copied out with
// memcpy, which needs no alignment of the model's storage.
fmi2Real ModelInstance::get_real(fmi2ValueReference reference) const {
  const FmuVariable& v = variable_of(ValueSpace::kReal, reference);
  if (v.address == nullptr)
    return period_;
  double x;
  std::memcpy(&x, v.address, sizeof x);
  return x;
}

// Enumeration variables arrive here too, since they share the Integer space, and are read from the
// same 32-bit storage.
fmi2Integer ModelInstance::get_integer(fmi2ValueReference reference) const {
  std::int32_t x;
  std::memcpy(&x, variable_of(ValueSpace::kInteger, reference).address, sizeof x);
  return static_cast<fmi2Integer>(x);
}

// The model reads a boolean byte other than 1 as false.
fmi2Boolean ModelInstance::get_boolean(fmi2ValueReference reference) const {
  return *variable_of(ValueSpace::kBoolean, reference).address == 1 ? fmi2True : fmi2False;
}

// Only the period is checked: it must be finite and above 0, so 0, negative values, infinities and
// NaN are refused. Model Reals take any value.
std::string ModelInstance::refuse_real(fmi2ValueReference reference, fmi2Real value) const {
  if (variable_of(ValueSpace::kReal, reference).address == nullptr && !(std::isfinite(value) && value > 0.0))
    return "the period must be a finite number of seconds above 0, not " + real_text(value);
  return {};
}

// Plain Integers take any value. An Enumeration variable takes only a value one of its type's
// items has; for example, 7 is refused when no item is 7.
std::string ModelInstance::refuse_integer(fmi2ValueReference reference, fmi2Integer value) const {
  const FmuVariable& v = variable_of(ValueSpace::kInteger, reference);
  if (v.type == BaseType::kEnumeration && !variables_.enumerations[v.enumeration].holds(value)) {
    return std::to_string(value) + " is no item of the enumeration " +
           variables_.enumerations[v.enumeration].name + " of " + v.name + "; the value is left unchanged";
  }
  return {};
}

// A new period changes every cycle time computed from then on, including the bounds of the next
// step.
void ModelInstance::set_real(fmi2ValueReference reference, fmi2Real value) {
  const FmuVariable& v = variable_of(ValueSpace::kReal, reference);
  if (v.address == nullptr)
    period_ = value;
  else
    std::memcpy(v.address, &value, sizeof value);
}

void ModelInstance::set_integer(fmi2ValueReference reference, fmi2Integer value) {
  const std::int32_t x = value;
  std::memcpy(variable_of(ValueSpace::kInteger, reference).address, &x, sizeof x);
}

void ModelInstance::set_boolean(fmi2ValueReference reference, bool value) {
  *variable_of(ValueSpace::kBoolean, reference).address = value ? 1 : 0;
}

void ModelInstance::set_up(double start_time) { start_time_ = start_time; }

// The tolerance scales with the larger of |at| and the period, so it does not vanish near time 0.
double ModelInstance::cycle_tolerance(double at) const {
  return kRelativeTimeTolerance * std::max(std::fabs(at), period_);
}

double ModelInstance::cycle_time(std::uint64_t k) const {
  return start_time_ + static_cast<double>(k) * period_;
}

// The last cycle whose time is at or before `at`, within the tolerance; 0 when there is none.
std::uint64_t ModelInstance::last_cycle_by(double at) const {
  // The floored quotient is only an estimate, which rounding may leave one off, so the two loops
  // settle k on the same cycle_time values the cycles run at. Example with start 0 and period 0.5,
  // at 1.0: the bound is just above 1.0 and the estimate is 2. Cycle 2 (time 1.0) lies within the
  // bound and cycle 3 (time 1.5) does not, so the result is 2. A time before the start gives a
  // negative estimate and k 0, and the k > 0 test keeps the unsigned k from wrapping.
  const double bound = at + cycle_tolerance(at);
  const double estimate = std::floor((bound - start_time_) / period_);
  std::uint64_t k = estimate > 0.0 ? static_cast<std::uint64_t>(estimate) : 0;
  while (k > 0 && cycle_time(k) > bound)
    --k;
  while (cycle_time(k + 1) <= bound)
    ++k;
  return k;
}

std::string ModelInstance::refuse_step(double from, double to) const {
  // Both tests work on doubles before any cast. The first caps the number of cycles in one step;
  // the second keeps indices below 2^53, where cycle_time and the cast in last_cycle_by still
  // count each cycle exactly.
  if ((to - start_time_) / period_ - (from - start_time_) / period_ > kMaxCyclesPerStep)
    return "a step of " + real_text(to - from) + " seconds would run more than 1e9 cycles";
  if ((to - start_time_) / period_ > kMaxCycleIndex)
    return "the step ends at " + real_text(to) + ", too far from startTime for cycles to be counted";
  return {};
}

Outcome ModelInstance::step(double from, double to) {
  // Runs the cycles after `from` up to `to`. With start 0 and period 0.5, a step from 1.0 to 1.5
  // runs cycle 3 alone, while a step from 1.0 to 1.2 runs none and leaves cycle 3 to the step that
  // reaches 1.5.
  const std::uint64_t first = last_cycle_by(from) + 1;
  const std::uint64_t last = last_cycle_by(to);
  for (std::uint64_t k = first; k <= last; ++k) {
    const std::int32_t result = PmiStep();
    // A code other than 1 ends the step at once; last_cycle_ keeps the last cycle that finished.
    if (result != 1) {
      return Outcome::error("the model abandoned its cycle " + std::to_string(k) + " at time " +
                            real_text(cycle_time(k)) + " (code " + std::to_string(result) +
                            "); the values are those of the cycle's start");
    }
    last_cycle_ = k;
  }
  return Outcome::ok();
}

Outcome ModelInstance::terminate() {
  PmiStop();
  return Outcome::ok();
}

void ModelInstance::reset() { initialize_model(); }

std::vector<char> ModelInstance::save_state(const RunState& run) const {
  // The time and start time come from `run` as the FMI layer holds them. The period, the cycle
  // count and the model's dump block come from the instance and the interface.
  StateFields fields;
  fields.last_cycle = last_cycle_;
  fields.time = run.time;
  fields.start_time = run.start_time;
  fields.period = period_;
  fields.phase = static_cast<std::uint32_t>(run.phase);
  fields.dump.resize(static_cast<std::size_t>(PmiGetDumpSize()));
  PmiGatherDumpData(fields.dump.data());
  return encode_state(fields, PmiGetCheckSum());
}

std::string ModelInstance::refuse_state(const char* bytes, std::size_t size) const {
  std::string error;
  const auto fields =
      decode_state(bytes, size, PmiGetCheckSum(), static_cast<std::size_t>(PmiGetDumpSize()), error);
  if (!fields)
    return error;
  // Beyond what decode_state checks, the phase must not exceed Phase::kError's value and the
  // period must be above 0, a test that NaN also fails.
  if (fields->phase > static_cast<std::uint32_t>(Phase::kError) || !(fields->period > 0.0))
    return "the state's phase or period is not one an instance has";
  return {};
}

RunState ModelInstance::restore_state(const std::vector<char>& bytes) {
  std::string error;
  const auto fields = decode_state(bytes.data(), bytes.size(), PmiGetCheckSum(),
                                   static_cast<std::size_t>(PmiGetDumpSize()), error);
  // Expects bytes that refuse_state accepted: the decode result is used as it stands.
  PmiRestoreDumpData(fields->dump.data());
  last_cycle_ = fields->last_cycle;
  start_time_ = fields->start_time;
  period_ = fields->period;
  return {static_cast<Phase>(fields->phase), fields->start_time, fields->time};
}

}  // namespace harrow::fmi
