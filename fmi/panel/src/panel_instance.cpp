#include "panel_instance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "harrow/panel/control_panel.h"
#include "harrow/panel/descriptor.h"
#include "harrow/runtime/application.h"

namespace harrow::panel_fmu {
namespace {

constexpr const char* kErrorCategory = "logStatusError";
constexpr const char* kDiscardCategory = "logStatusDiscard";
// fmi2Terminate waits this long for the frame of the last step before it takes the snapshot.
constexpr std::int32_t kLastFrameLimitMs = 2000;

const char* phaseName(PanelInstance::Phase phase) {
  switch (phase) {
    case PanelInstance::Phase::instantiated:
      return "instantiated";
    case PanelInstance::Phase::initialization:
      return "initialization mode";
    case PanelInstance::Phase::stepComplete:
      return "step complete";
    case PanelInstance::Phase::stepFailed:
      return "step failed";
    case PanelInstance::Phase::terminated:
      return "terminated";
    case PanelInstance::Phase::error:
      break;
  }
  return "error";
}

std::string realText(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

control_panel* record_of(Application* application) {
  return static_cast<control_panel*>(Application_GetLayerContext(application, 0));
}

}  // namespace

PanelInstance::PanelInstance(std::string name, const fmi2CallbackFunctions& callbacks, bool visible,
                             bool loggingOn, Application* application)
    : name_(std::move(name)),
      callbacks_(callbacks),
      visible_(visible),
      loggingOn_(loggingOn),
      application_(application) {}

// fmi2FreeInstance: outside the loader's lock, so the drawing thread is stopped and joined.
PanelInstance::~PanelInstance() { Application_Free(application_); }

void PanelInstance::abandon() { Application_Release(std::exchange(application_, nullptr)); }

void PanelInstance::log(fmi2Status status, const char* category, const std::string& message) const {
  if (callbacks_.logger != nullptr) {
    callbacks_.logger(callbacks_.componentEnvironment, name_.c_str(), status, category, "%s",
                      message.c_str());
  }
}

fmi2Status PanelInstance::fail(const std::string& message) {
  log(fmi2Error, kErrorCategory, message);
  phase_ = Phase::error;
  return fmi2Error;
}

fmi2Status PanelInstance::unsupported(const char* function) {
  return fail(std::string(function) + " is not supported by this FMU (see its capability flags)");
}

bool PanelInstance::inPhase(const char* function, std::initializer_list<Phase> allowed) {
  if (std::find(allowed.begin(), allowed.end(), phase_) != allowed.end()) {
    return true;
  }
  fail(std::string(function) + " is not allowed in the phase \"" + phaseName(phase_) + "\"");
  return false;
}

bool PanelInstance::refusedNull(const char* function, std::size_t n, const void* references,
                                const void* values) {
  if (n == 0 || (references != nullptr && values != nullptr)) {
    return false;
  }
  fail(std::string(function) + ": " + (references == nullptr ? "vr" : "value") + " is a null pointer for " +
       std::to_string(n) + " values");
  return true;
}

const PanelVariable* PanelInstance::lookUp(const char* function, BaseType type,
                                           fmi2ValueReference reference) {
  const PanelVariable* v = findVariable(type, reference);
  if (v == nullptr) {
    fail(std::string(function) + ": the panel has no " + baseTypeName(type) +
         " variable of value reference " + std::to_string(reference));
  }
  return v;
}

// Inputs from instantiation to the end of stepping; the parameters only until the panel opens.
bool PanelInstance::settable(const char* function, const PanelVariable& v) {
  const bool input = std::strcmp(v.causality, "input") == 0;
  const bool parameter = std::strcmp(v.causality, "parameter") == 0;
  if (parameter && (phase_ == Phase::instantiated || phase_ == Phase::initialization)) {
    return true;
  }
  if (input &&
      (phase_ == Phase::instantiated || phase_ == Phase::initialization || phase_ == Phase::stepComplete)) {
    return true;
  }
  fail(std::string(function) + ": " + v.name + " (" + v.causality + ") cannot be set in the phase \"" +
       phaseName(phase_) + "\"");
  return false;
}

fmi2Status PanelInstance::setDebugLogging(fmi2Boolean loggingOn, std::size_t count,
                                          const fmi2String categories[]) {
  if (count > 0 && categories == nullptr) {
    return fail("fmi2SetDebugLogging: categories is a null pointer");
  }
  for (std::size_t i = 0; i < count; ++i) {
    const char* c = categories[i];
    if (c == nullptr || (std::strcmp(c, kErrorCategory) != 0 && std::strcmp(c, kDiscardCategory) != 0)) {
      return fail(std::string("fmi2SetDebugLogging: no log category \"") + (c != nullptr ? c : "(null)") +
                  "\"");
    }
  }
  // The panel logs only why it refuses a call or a value, and always does.
  loggingOn_ = loggingOn != fmi2False;
  return fmi2OK;
}

// The panel has no tolerance to use: it draws what each step gives it.
fmi2Status PanelInstance::setupExperiment(fmi2Boolean, fmi2Real, fmi2Real startTime,
                                          fmi2Boolean stopTimeDefined, fmi2Real stopTime) {
  if (!inPhase("fmi2SetupExperiment", {Phase::instantiated})) {
    return fmi2Error;
  }
  if (!std::isfinite(startTime) ||
      (stopTimeDefined != fmi2False && !(std::isfinite(stopTime) && stopTime >= startTime))) {
    return fail("fmi2SetupExperiment: the start time " + realText(startTime) + " and stop time " +
                realText(stopTime) + " are no experiment");
  }
  startTime_ = startTime;
  time_ = startTime;
  stopTimeDefined_ = stopTimeDefined != fmi2False;
  stopTime_ = stopTime;
  return fmi2OK;
}

fmi2Status PanelInstance::enterInitializationMode() {
  if (!inPhase("fmi2EnterInitializationMode", {Phase::instantiated})) {
    return fmi2Error;
  }
  phase_ = Phase::initialization;
  return fmi2OK;
}

// The record again after fmi2Terminate; the window with the host's choices (never the
// environment's); on an open window only the panel's reset, as the plug-in's __init called again.
bool PanelInstance::openPanel() {
  if (application_ == nullptr) {
    application_ = Application_Allocate(&g_application_data, reinterpret_cast<const void*>(&record_of));
    if (application_ == nullptr) {
      return false;
    }
  }
  if (Application_GetWindow(application_) == 0) {
    Application_SetHostChoices(application_, visible_ ? 0 : 1, values_.preferencesFile.c_str());
    Application_UseSystemEvents(application_, 1);
  }
  return Application_CreateWindow(application_, 0) == 1;
}

fmi2Status PanelInstance::exitInitializationMode() {
  if (!inPhase("fmi2ExitInitializationMode", {Phase::initialization})) {
    return fmi2Error;
  }
  if (!openPanel()) {
    return fail(
        "fmi2ExitInitializationMode: the panel could not open its window nor draw headless (no GL "
        "context, or the previous panel of this library is still closing)");
  }
  closedByUser_ = false;
  phase_ = Phase::stepComplete;
  return fmi2OK;
}

// One simulator cycle, as with the display plug-in: the I/O lock, the inputs written, the
// outputs of the last frame read, one frame requested without waiting for it.
void PanelInstance::exchangeWithPanel() {
  Application_EnterIOMutex(application_);
  if (control_panel* p = record_of(application_); p != nullptr) {
    p->rightWarning = values_.rightWarning ? 1 : 0;
    p->leftWarning = values_.leftWarning ? 1 : 0;
    p->mode = values_.mode;
    p->scaleAngle = static_cast<float>(values_.scaleAngle);  // in float range: setReal checked it
    values_.knobValue = p->knobValue;
    values_.toggleState = p->toggleState != 0;
  }
  Application_EndIOMutex(application_);
  Application_Draw(application_);
}

fmi2Status PanelInstance::doStep(fmi2Real current, fmi2Real step) {
  if (!inPhase("fmi2DoStep", {Phase::stepComplete})) {
    return fmi2Error;
  }
  if (!std::isfinite(current) || !std::isfinite(step) || step <= 0.0) {
    return fail("fmi2DoStep: a step of " + realText(step) + " s from " + realText(current) + " s is no step");
  }
  const double end = current + step;
  if (stopTimeDefined_ && end > stopTime_ + 1e-9 * std::max(1.0, std::fabs(stopTime_))) {
    return fail("fmi2DoStep: the step ends at " + realText(end) + " s, after the stop time " +
                realText(stopTime_) + " s");
  }
  if (Application_Cancelled(application_) != 0) {
    closedByUser_ = true;
    phase_ = Phase::stepFailed;
    log(fmi2Discard, kDiscardCategory,
        "fmi2DoStep: the panel window was closed at " + realText(time_) + " s; the simulation is to stop");
    return fmi2Discard;
  }
  exchangeWithPanel();
  time_ = end;
  return fmi2OK;
}

// The frame of the last step, then the drawing thread stopped and joined, its window, context
// and descriptors released. The snapshot's failure is reported after the panel is stopped.
fmi2Status PanelInstance::stopPanel() {
  if (application_ == nullptr) {
    return fmi2OK;
  }
  std::string failure;
  if (!values_.snapshotFile.empty()) {
    Application_WaitForFrame(application_, kLastFrameLimitMs);
    if (Application_TakeSnapshot(application_, values_.snapshotFile.c_str()) != 1) {
      failure = "fmi2Terminate: the last frame cannot be written to \"" + values_.snapshotFile +
                "\" (no frame drawn, or the file cannot be written whole)";
    }
  }
  Application_Free(std::exchange(application_, nullptr));
  return failure.empty() ? fmi2OK : fail(failure);
}

fmi2Status PanelInstance::terminate() {
  if (!inPhase("fmi2Terminate", {Phase::stepComplete, Phase::stepFailed})) {
    return fmi2Error;
  }
  const fmi2Status status = stopPanel();
  if (status == fmi2OK) {
    phase_ = Phase::terminated;
  }
  return status;
}

fmi2Status PanelInstance::reset() {
  if (application_ != nullptr) {
    Application_Reset(application_);
  }
  values_ = Values{};
  phase_ = Phase::instantiated;
  startTime_ = 0.0;
  time_ = 0.0;
  stopTimeDefined_ = false;
  stopTime_ = 0.0;
  closedByUser_ = false;
  return fmi2OK;
}

fmi2Status PanelInstance::getReal(const fmi2ValueReference vr[], std::size_t n, fmi2Real value[]) {
  if (!inPhase("fmi2GetReal", {Phase::initialization, Phase::stepComplete, Phase::stepFailed,
                               Phase::terminated, Phase::error}) ||
      refusedNull("fmi2GetReal", n, vr, value)) {
    return fmi2Error;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const PanelVariable* v = lookUp("fmi2GetReal", BaseType::real, vr[i]);
    if (v == nullptr) {
      return fmi2Error;
    }
    value[i] = v->field == Field::scaleAngle ? values_.scaleAngle : values_.knobValue;
  }
  return fmi2OK;
}

fmi2Status PanelInstance::getInteger(const fmi2ValueReference vr[], std::size_t n, fmi2Integer value[]) {
  if (!inPhase("fmi2GetInteger", {Phase::initialization, Phase::stepComplete, Phase::stepFailed,
                                  Phase::terminated, Phase::error}) ||
      refusedNull("fmi2GetInteger", n, vr, value)) {
    return fmi2Error;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (lookUp("fmi2GetInteger", BaseType::integer, vr[i]) == nullptr) {
      return fmi2Error;
    }
    value[i] = values_.mode;
  }
  return fmi2OK;
}

fmi2Status PanelInstance::getBoolean(const fmi2ValueReference vr[], std::size_t n, fmi2Boolean value[]) {
  if (!inPhase("fmi2GetBoolean", {Phase::initialization, Phase::stepComplete, Phase::stepFailed,
                                  Phase::terminated, Phase::error}) ||
      refusedNull("fmi2GetBoolean", n, vr, value)) {
    return fmi2Error;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const PanelVariable* v = lookUp("fmi2GetBoolean", BaseType::boolean, vr[i]);
    if (v == nullptr) {
      return fmi2Error;
    }
    const bool on = v->field == Field::rightWarning  ? values_.rightWarning
                    : v->field == Field::leftWarning ? values_.leftWarning
                                                     : values_.toggleState;
    value[i] = on ? fmi2True : fmi2False;
  }
  return fmi2OK;
}

fmi2Status PanelInstance::getString(const fmi2ValueReference vr[], std::size_t n, fmi2String value[]) {
  if (!inPhase("fmi2GetString", {Phase::instantiated, Phase::initialization, Phase::stepComplete,
                                 Phase::stepFailed, Phase::terminated, Phase::error}) ||
      refusedNull("fmi2GetString", n, vr, value)) {
    return fmi2Error;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const PanelVariable* v = lookUp("fmi2GetString", BaseType::string, vr[i]);
    if (v == nullptr) {
      return fmi2Error;
    }
    // Valid until the next call, as FMI asks: the instance's own strings.
    value[i] = (v->field == Field::snapshotFile ? values_.snapshotFile : values_.preferencesFile).c_str();
  }
  return fmi2OK;
}

fmi2Status PanelInstance::setReal(const fmi2ValueReference vr[], std::size_t n, const fmi2Real value[]) {
  if (refusedNull("fmi2SetReal", n, vr, value)) {
    return fmi2Error;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const PanelVariable* v = lookUp("fmi2SetReal", BaseType::real, vr[i]);
    if (v == nullptr || !settable("fmi2SetReal", *v)) {
      return fmi2Error;
    }
  }
  // The record holds a float: a value beyond its range would overflow in a host with traps on.
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(value[i]) || std::fabs(value[i]) > FLT_MAX) {
      log(fmi2Discard, kDiscardCategory,
          "fmi2SetReal: scaleAngle " + realText(value[i]) +
              " is not a finite angle in the panel's float range");
      return fmi2Discard;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    values_.scaleAngle = value[i];
  }
  return fmi2OK;
}

fmi2Status PanelInstance::setInteger(const fmi2ValueReference vr[], std::size_t n,
                                     const fmi2Integer value[]) {
  if (refusedNull("fmi2SetInteger", n, vr, value)) {
    return fmi2Error;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const PanelVariable* v = lookUp("fmi2SetInteger", BaseType::integer, vr[i]);
    if (v == nullptr || !settable("fmi2SetInteger", *v)) {
      return fmi2Error;
    }
    values_.mode = value[i];
  }
  return fmi2OK;
}

fmi2Status PanelInstance::setBoolean(const fmi2ValueReference vr[], std::size_t n,
                                     const fmi2Boolean value[]) {
  if (refusedNull("fmi2SetBoolean", n, vr, value)) {
    return fmi2Error;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const PanelVariable* v = lookUp("fmi2SetBoolean", BaseType::boolean, vr[i]);
    if (v == nullptr || !settable("fmi2SetBoolean", *v)) {
      return fmi2Error;
    }
    (v->field == Field::rightWarning ? values_.rightWarning : values_.leftWarning) = value[i] != fmi2False;
  }
  return fmi2OK;
}

fmi2Status PanelInstance::setString(const fmi2ValueReference vr[], std::size_t n, const fmi2String value[]) {
  if (refusedNull("fmi2SetString", n, vr, value)) {
    return fmi2Error;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const PanelVariable* v = lookUp("fmi2SetString", BaseType::string, vr[i]);
    if (v == nullptr || !settable("fmi2SetString", *v)) {
      return fmi2Error;
    }
    if (value[i] == nullptr) {
      return fail(std::string("fmi2SetString: the value of ") + v->name + " is a null pointer");
    }
    (v->field == Field::snapshotFile ? values_.snapshotFile : values_.preferencesFile) = value[i];
  }
  return fmi2OK;
}

fmi2Status PanelInstance::statusQuery(const char* function, fmi2StatusKind, const void* value) {
  if (!inPhase(function, {Phase::stepComplete, Phase::stepFailed, Phase::terminated})) {
    return fmi2Error;
  }
  if (value == nullptr) {
    return fail(std::string(function) + ": value is a null pointer");
  }
  return fmi2OK;
}

fmi2Status PanelInstance::getStatus(fmi2StatusKind kind, fmi2Status* value) {
  if (statusQuery("fmi2GetStatus", kind, value) != fmi2OK) {
    return fmi2Error;
  }
  log(fmi2Discard, kDiscardCategory, "fmi2GetStatus: steps never run asynchronously here");
  return fmi2Discard;
}

fmi2Status PanelInstance::getRealStatus(fmi2StatusKind kind, fmi2Real* value) {
  if (statusQuery("fmi2GetRealStatus", kind, value) != fmi2OK) {
    return fmi2Error;
  }
  if (kind != fmi2LastSuccessfulTime) {
    log(fmi2Discard, kDiscardCategory, "fmi2GetRealStatus: only fmi2LastSuccessfulTime is a Real status");
    return fmi2Discard;
  }
  *value = time_;
  return fmi2OK;
}

fmi2Status PanelInstance::getIntegerStatus(fmi2StatusKind kind, fmi2Integer* value) {
  if (statusQuery("fmi2GetIntegerStatus", kind, value) != fmi2OK) {
    return fmi2Error;
  }
  log(fmi2Discard, kDiscardCategory, "fmi2GetIntegerStatus: there is no Integer status");
  return fmi2Discard;
}

fmi2Status PanelInstance::getBooleanStatus(fmi2StatusKind kind, fmi2Boolean* value) {
  if (statusQuery("fmi2GetBooleanStatus", kind, value) != fmi2OK) {
    return fmi2Error;
  }
  if (kind != fmi2Terminated) {
    log(fmi2Discard, kDiscardCategory, "fmi2GetBooleanStatus: only fmi2Terminated is a Boolean status");
    return fmi2Discard;
  }
  *value = closedByUser_ ? fmi2True : fmi2False;
  return fmi2OK;
}

fmi2Status PanelInstance::getStringStatus(fmi2StatusKind kind, fmi2String* value) {
  if (statusQuery("fmi2GetStringStatus", kind, value) != fmi2OK) {
    return fmi2Error;
  }
  log(fmi2Discard, kDiscardCategory, "fmi2GetStringStatus: steps never run asynchronously here");
  return fmi2Discard;
}

}  // namespace harrow::panel_fmu
