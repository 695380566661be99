#include "fmu_panel.h"

#include "failure.h"
#include "panel_link.h"

#include <filesystem>

namespace harrow::sim {

namespace {

namespace fs = std::filesystem;

const char* familyText(Family family) {
  switch (family) {
    case Family::real:
      return "Real";
    case Family::boolean:
      return "Boolean";
    case Family::integer:
      return "Integer";
    case Family::none:
      break;
  }
  return "?";
}

}  // namespace

FmuPanel::FmuPanel(const std::string& path, const std::string& snapshot, bool window, double stepSeconds,
                   std::ostream& err)
    : model_(path, stepSeconds, err, window), snapshot_(snapshot) {
  for (std::size_t i = 0; i < std::size(kPanelFields); ++i) {
    const PanelField& field = kPanelFields[i];
    const ModelVariable* v = model_.find(field.name);
    const Role role = field.output ? Role::output : Role::input;
    if (v == nullptr || v->role != role || model_.family(model_.indexOf(*v)) != familyOf(field)) {
      throw Failure{path + " is not the panel FMU: it has no " + familyText(familyOf(field)) + " " +
                    (field.output ? "output " : "input ") + field.name};
    }
    variable_[i] = model_.indexOf(*v);
  }
  if (!snapshot_.empty()) {
    const ModelVariable* parameter = model_.find("snapshotFile");
    if (parameter == nullptr || parameter->role != Role::parameter)
      throw Failure{path + " has no snapshotFile parameter: it cannot write a snapshot"};
    std::error_code ec;
    const fs::path absolute = fs::absolute(snapshot_, ec);
    std::string error;
    if (!model_.parse(model_.indexOf(*parameter), (ec ? fs::path(snapshot_) : absolute).string(), true,
                      error))
      throw Failure{"snapshotFile: " + error};
  }
  model_.start();
  model_.ready();
  readOutputs();
}

void FmuPanel::readOutputs() {
  for (std::size_t i = 0; i < std::size(kPanelFields); ++i) {
    if (kPanelFields[i].output)
      writePanelField(record(), kPanelFields[i], model_.read(variable_[i]));
  }
}

void FmuPanel::draw() {
  if (model_.finished())
    return;
  for (std::size_t i = 0; i < std::size(kPanelFields); ++i) {
    if (!kPanelFields[i].output)
      model_.write(variable_[i], readPanelField(record(), kPanelFields[i]));
  }
  model_.step(++steps_);
  if (!model_.finished())
    readOutputs();
}

// fmi2Terminate writes the snapshot, and fails with the FMU's message when it cannot.
void FmuPanel::close(std::ostream& err) {
  model_.stop();
  if (!snapshot_.empty())
    err << "harrowSim: snapshot of the last frame: " << snapshot_ << '\n';
}

}  // namespace harrow::sim
