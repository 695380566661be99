/*
 * Binds the panel's fields to the FMU variables of the same names and runs the FMU one frame per
 * draw. The constructor matches each entry of kPanelFields to a variable by name, role and family,
 * and keeps its index in variable_. It then sets the snapshot and serving parameters, calls
 * start() and ready(), and copies the first outputs into the record. Each draw writes the input
 * fields, does one step and reads the outputs back. close() stops the model.
 */
#include "fmu_panel.h"

#include "failure.h"

#include <filesystem>
#include <string_view>

namespace harrow::sim {

namespace {

namespace fs = std::filesystem;

// Capitalised for the "is not the panel FMU" message; kNone gives "?".
const char* family_text(Family family) {
  switch (family) {
    case Family::kReal:
      return "Real";
    case Family::kBoolean:
      return "Boolean";
    case Family::kInteger:
      return "Integer";
    case Family::kNone:
      break;
  }
  return "?";
}

}  // namespace

// Accepts only a variable whose role is kParameter; parse with store set to true both checks and
// writes the value. It must run before model_.start(), since parameters are only set before the
// model starts.
void FmuPanel::set_parameter(const std::string& path, const char* name, const std::string& text,
                             const char* purpose, int status) {
  const ModelVariable* parameter = model_.find(name);
  if (parameter == nullptr || parameter->role != Role::kParameter)
    throw Failure{path + " has no " + name + " parameter: it cannot " + purpose, status};
  std::string error;
  if (!model_.parse(model_.index_of(*parameter), text, true, error))
    throw Failure{std::string(name) + ": " + error, status};
}

FmuPanel::FmuPanel(const std::string& path, const std::string& snapshot, const PanelServing& serving,
                   bool window, double step_seconds, std::ostream& err)
    : model_(path, step_seconds, err, window), snapshot_(snapshot) {
  for (std::size_t i = 0; i < std::size(kPanelFields); ++i) {
    const PanelField& field = kPanelFields[i];
    const ModelVariable* v = model_.find(field.name);
    const Role role = field.output ? Role::kOutput : Role::kInput;
    // A field matches only by name, by role (an output field needs an FMU output, any other field
    // an input) and by family. The first mismatch throws before any parameter is set.
    if (v == nullptr || v->role != role || model_.family(model_.index_of(*v)) != family_of(field)) {
      throw Failure{path + " is not the panel FMU: it has no " + family_text(family_of(field)) + " " +
                    (field.output ? "output " : "input ") + field.name};
    }
    // Indexed by field position, so draw() and read_outputs() never look a name up again.
    variable_[i] = model_.index_of(*v);
  }
  if (!snapshot_.empty()) {
    std::error_code ec;
    // When std::filesystem can make the path absolute, that path is what the FMU receives; on
    // error the text goes as given. snapshot_ itself keeps the given text for the message in
    // close().
    const fs::path absolute = fs::absolute(snapshot_, ec);
    set_parameter(path, "snapshotFile", (ec ? fs::path(snapshot_) : absolute).string(), "write a snapshot",
                  1);
  }
  // The FMU takes its parameters, never the environment: harrowSim passes the environment's on.
  const PanelServing effect = serving.in_effect();
  // serveViewOnly is set only together with serve. A missing parameter ends the run with
  // kCannotServeStatus.
  if (!effect.address.empty()) {
    set_parameter(path, "serve", effect.address, "be served", kCannotServeStatus);
    if (effect.view_only)
      set_parameter(path, "serveViewOnly", "true", "be served view-only", kCannotServeStatus);
  }
  model_.start();
  try {
    model_.ready();
  } catch (const Failure& failure) {
    // The panel's reason, as the FMU logged it (shown above), ends the run as harrowPanel's does.
    constexpr std::string_view kCannotServe = "cannot serve the panel: ";
    // While serving, a failure whose message contains the marker is rethrown from the marker on,
    // with kCannotServeStatus; for example "x: cannot serve the panel: busy" becomes "cannot serve
    // the panel: busy". Any other failure propagates unchanged.
    const std::size_t at = failure.message.find(kCannotServe);
    if (effect.address.empty() || at == std::string::npos)
      throw;
    throw Failure{failure.message.substr(at), kCannotServeStatus};
  }
  // Fills the output fields once, so the record holds the FMU's initial outputs before the first
  // draw.
  read_outputs();
}

void FmuPanel::read_outputs() {
  for (std::size_t i = 0; i < std::size(kPanelFields); ++i) {
    // Only outputs are copied back; the input fields keep what the caller wrote.
    if (kPanelFields[i].output)
      write_panel_field(record(), kPanelFields[i], model_.read(variable_[i]));
  }
}

void FmuPanel::draw() {
  // Once the FMU has terminated, it gets no further set or step calls.
  if (model_.finished())
    return;
  for (std::size_t i = 0; i < std::size(kPanelFields); ++i) {
    if (!kPanelFields[i].output)
      model_.write(variable_[i], read_panel_field(record(), kPanelFields[i]));
  }
  // Pre-increment makes the first step k = 1, as Model::step counts.
  model_.step(++steps_);
  // A discarded step was not done, so its outputs are not read.
  if (!model_.finished())
    read_outputs();
}

// fmi2Terminate writes the snapshot, and fails with the FMU's message when it cannot.
void FmuPanel::close(std::ostream& err) {
  model_.stop();
  if (!snapshot_.empty())
    err << "harrowSim: snapshot of the last frame: " << snapshot_ << '\n';
}

}  // namespace harrow::sim
