#include "fmu_panel.h"

#include "failure.h"

#include <filesystem>

namespace harrow::sim {

namespace {

namespace fs = std::filesystem;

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

FmuPanel::FmuPanel(const std::string& path, const std::string& snapshot, bool window, double step_seconds,
                   std::ostream& err)
    : model_(path, step_seconds, err, window), snapshot_(snapshot) {
  for (std::size_t i = 0; i < std::size(kPanelFields); ++i) {
    const PanelField& field = kPanelFields[i];
    const ModelVariable* v = model_.find(field.name);
    const Role role = field.output ? Role::kOutput : Role::kInput;
    if (v == nullptr || v->role != role || model_.family(model_.index_of(*v)) != family_of(field)) {
      throw Failure{path + " is not the panel FMU: it has no " + family_text(family_of(field)) + " " +
                    (field.output ? "output " : "input ") + field.name};
    }
    variable_[i] = model_.index_of(*v);
  }
  if (!snapshot_.empty()) {
    const ModelVariable* parameter = model_.find("snapshotFile");
    if (parameter == nullptr || parameter->role != Role::kParameter)
      throw Failure{path + " has no snapshotFile parameter: it cannot write a snapshot"};
    std::error_code ec;
    const fs::path absolute = fs::absolute(snapshot_, ec);
    std::string error;
    if (!model_.parse(model_.index_of(*parameter), (ec ? fs::path(snapshot_) : absolute).string(), true,
                      error))
      throw Failure{"snapshotFile: " + error};
  }
  model_.start();
  model_.ready();
  read_outputs();
}

void FmuPanel::read_outputs() {
  for (std::size_t i = 0; i < std::size(kPanelFields); ++i) {
    if (kPanelFields[i].output)
      write_panel_field(record(), kPanelFields[i], model_.read(variable_[i]));
  }
}

void FmuPanel::draw() {
  if (model_.finished())
    return;
  for (std::size_t i = 0; i < std::size(kPanelFields); ++i) {
    if (!kPanelFields[i].output)
      model_.write(variable_[i], read_panel_field(record(), kPanelFields[i]));
  }
  model_.step(++steps_);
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
