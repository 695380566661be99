#include "panel_instance.h"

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

// fmi2Terminate waits this long for the frame of the last step before it takes the snapshot.
constexpr std::int32_t kLastFrameLimitMs = 2000;

std::string real_text(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

control_panel* record_of(Application* application) {
  return static_cast<control_panel*>(Application_GetLayerContext(application, 0));
}

fmi::Causality causality_of(const PanelVariable& v) {
  if (std::strcmp(v.causality, "input") == 0)
    return fmi::Causality::kInput;
  if (std::strcmp(v.causality, "parameter") == 0)
    return fmi::Causality::kParameter;
  return fmi::Causality::kOutput;
}

fmi::Variability variability_of(const PanelVariable& v) {
  if (std::strcmp(v.variability, "fixed") == 0)
    return fmi::Variability::kFixed;
  if (std::strcmp(v.variability, "tunable") == 0)
    return fmi::Variability::kTunable;
  if (std::strcmp(v.variability, "continuous") == 0)
    return fmi::Variability::kContinuous;
  return fmi::Variability::kDiscrete;
}

BaseType base_type_of(ValueSpace space) {
  switch (space) {
    case ValueSpace::kReal:
      return BaseType::kReal;
    case ValueSpace::kInteger:
      return BaseType::kInteger;
    case ValueSpace::kBoolean:
      return BaseType::kBoolean;
    case ValueSpace::kString:
      break;
  }
  return BaseType::kString;
}

// The String parameter a field names, of the instance's values (const or not).
template <class Values>
auto& string_field(Values& values, Field field) {
  return field == Field::kSnapshotFile ? values.snapshot_file
         : field == Field::kServe      ? values.serve
                                       : values.preferences_file;
}

}  // namespace

PanelInstance::PanelInstance(bool visible, Application* application)
    : visible_(visible), application_(application) {}

// fmi2FreeInstance: outside the loader's lock, so the drawing thread is stopped and joined.
PanelInstance::~PanelInstance() { Application_Free(application_); }

void PanelInstance::abandon() { Application_Release(std::exchange(application_, nullptr)); }

std::optional<fmi::VariableFacts> PanelInstance::variable(ValueSpace space,
                                                          fmi2ValueReference reference) const {
  const PanelVariable* v = find_variable(base_type_of(space), reference);
  if (v == nullptr)
    return std::nullopt;
  return fmi::VariableFacts{v->name, causality_of(*v), variability_of(*v)};
}

Field PanelInstance::field_of(ValueSpace space, fmi2ValueReference reference) const {
  return find_variable(base_type_of(space), reference)->field;
}

fmi2Real PanelInstance::get_real(fmi2ValueReference reference) const {
  return field_of(ValueSpace::kReal, reference) == Field::kScaleAngle ? values_.scale_angle
                                                                      : values_.knob_value;
}

fmi2Integer PanelInstance::get_integer(fmi2ValueReference) const { return values_.mode; }

fmi2Boolean PanelInstance::get_boolean(fmi2ValueReference reference) const {
  const Field field = field_of(ValueSpace::kBoolean, reference);
  const bool on = field == Field::kRightWarning    ? values_.right_warning
                  : field == Field::kLeftWarning   ? values_.left_warning
                  : field == Field::kServeViewOnly ? values_.serve_view_only
                                                   : values_.toggle_state;
  return on ? fmi2True : fmi2False;
}

// Valid until the next call, as FMI asks: the instance's own strings.
fmi2String PanelInstance::get_string(fmi2ValueReference reference) const {
  return string_field(values_, field_of(ValueSpace::kString, reference)).c_str();
}

// The record holds a float: a value beyond its range would overflow in a host with traps on.
std::string PanelInstance::refuse_real(fmi2ValueReference, fmi2Real value) const {
  if (!std::isfinite(value) || std::fabs(value) > FLT_MAX)
    return "scaleAngle " + real_text(value) + " is not a finite angle in the panel's float range";
  return {};
}

void PanelInstance::set_real(fmi2ValueReference, fmi2Real value) { values_.scale_angle = value; }

void PanelInstance::set_integer(fmi2ValueReference, fmi2Integer value) { values_.mode = value; }

void PanelInstance::set_boolean(fmi2ValueReference reference, bool value) {
  const Field field = field_of(ValueSpace::kBoolean, reference);
  (field == Field::kRightWarning    ? values_.right_warning
   : field == Field::kServeViewOnly ? values_.serve_view_only
                                    : values_.left_warning) = value;
}

void PanelInstance::set_string(fmi2ValueReference reference, std::string_view value) {
  string_field(values_, field_of(ValueSpace::kString, reference)) = value;
}

// Before the window is created, once per record (the server lives as long as the record). The
// address goes to the error stream as well as to the logger: an importer may show no OK
// messages, and the user of any simulator has to find the page.
Outcome PanelInstance::serve_if_asked() {
  if (values_.serve.empty() || served_) {
    return Outcome::ok();
  }
  char message[512];
  if (Application_Serve(application_, values_.serve.c_str(), values_.serve_view_only ? 1 : 0, message,
                        sizeof message) == 0) {
    return Outcome::error("cannot serve the panel: " + fmi::printable(message, sizeof message));
  }
  served_ = true;
  std::fprintf(stderr, "%s.fmu: serving the panel at %s\n", kModelIdentifier, message);
  return Outcome::ok("serving the panel at " + fmi::printable(message, sizeof message));
}

// The record again after fmi2Terminate; the window with the host's choices (never the
// environment's), served first when asked; on an open window only the panel's reset, as the
// plug-in's __init called again. A panel that cannot be served as asked does not open.
Outcome PanelInstance::open_panel() {
  if (application_ == nullptr) {
    application_ = Application_Allocate(&g_application_data, reinterpret_cast<const void*>(&record_of));
    served_ = false;
    if (application_ == nullptr) {
      return Outcome::error("the panel's record cannot be allocated");
    }
  }
  Outcome served = Outcome::ok();
  if (Application_GetWindow(application_) == 0) {
    Application_SetHostChoices(application_, visible_ ? 0 : 1, values_.preferences_file.c_str());
    Application_UseSystemEvents(application_, 1);
    served = serve_if_asked();
    if (served.status != fmi2OK) {
      return served;
    }
  }
  if (Application_CreateWindow(application_, 0) != 1) {
    return Outcome::error(
        "the panel could not open its window nor draw headless (no GL context, or the previous panel of "
        "this library is still closing)");
  }
  return served;
}

Outcome PanelInstance::exit_initialization() {
  Outcome opened = open_panel();
  if (opened.status == fmi2OK) {
    closed_by_user_ = false;
  }
  return opened;
}

// One simulator cycle, as with the display plug-in: the I/O lock, the inputs written, the
// outputs of the last frame read, one frame requested without waiting for it.
void PanelInstance::exchange_with_panel() {
  Application_EnterIOMutex(application_);
  if (control_panel* p = record_of(application_); p != nullptr) {
    p->rightWarning = values_.right_warning ? 1 : 0;
    p->leftWarning = values_.left_warning ? 1 : 0;
    p->mode = values_.mode;
    p->scaleAngle = static_cast<float>(values_.scale_angle);  // in float range: refuse_real checked it
    values_.knob_value = p->knobValue;
    values_.toggle_state = p->toggleState != 0;
  }
  Application_EndIOMutex(application_);
  Application_Draw(application_);
}

Outcome PanelInstance::step(double from, double) {
  if (Application_Cancelled(application_) != 0) {
    closed_by_user_ = true;
    return Outcome::discard("the panel window was closed at " + real_text(from) +
                            " s; the simulation is to stop");
  }
  exchange_with_panel();
  return Outcome::ok();
}

// The frame of the last step, then the drawing thread stopped and joined, its window, context
// and descriptors released. The snapshot's failure is reported after the panel is stopped.
Outcome PanelInstance::stop_panel() {
  if (application_ == nullptr) {
    return Outcome::ok();
  }
  std::string failure;
  if (!values_.snapshot_file.empty()) {
    Application_WaitForFrame(application_, kLastFrameLimitMs);
    if (Application_TakeSnapshot(application_, values_.snapshot_file.c_str()) != 1) {
      failure = "the last frame cannot be written to \"" + fmi::printable(values_.snapshot_file) +
                "\" (no frame drawn, or the file cannot be written whole)";
    }
  }
  Application_Free(std::exchange(application_, nullptr));
  served_ = false;
  return failure.empty() ? Outcome::ok() : Outcome::error(failure);
}

Outcome PanelInstance::terminate() { return stop_panel(); }

void PanelInstance::reset() {
  if (application_ != nullptr) {
    Application_Reset(application_);
  }
  values_ = Values{};
  closed_by_user_ = false;
}

}  // namespace harrow::panel_fmu
