/*
 * Gives the tests one way to drive the panel FMU. The archive is unpacked on the first call and
 * then shared. Each PanelFmu dlopens the library and maps every variable name in the description
 * to its type and value reference. The order of calls is: load first, so that fmi() has a binary;
 * then instantiate, or start, which also initializes; then the name-based setters and getters,
 * which all work on the one current component. free and unload tear down in the reverse order.
 */
#ifndef HARROW_TESTS_FMU_PANEL_FMU_HOST_H
#define HARROW_TESTS_FMU_PANEL_FMU_HOST_H

// An FMI importer of the panel FMU for the tests: harrowPanel.fmu unpacked once per test program
// (every load then reaches the same library, as an importer that keeps its unpacked folder), its
// binary loaded with dlopen and reached through the FMI functions only, its variables found by
// name in its description.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>
#include <memory>
#include <string>

#include "fmu_files.h"

namespace harrow::test {

// Passed to UnpackedFmu::binary to choose the library file inside the unpacked archive.
inline constexpr const char* kPanelIdentifier = "harrowPanel";

struct PanelVariableRef {
  // Filled from the name of the ScalarVariable's first child element, so it holds the FMI type
  // element's tag.
  std::string type;  // Real, Integer, Boolean or String
  fmi2ValueReference reference = 0;
};

// The archive unpacked for the whole program; null (a test failure) when it cannot be.
inline const UnpackedFmu* unpacked_panel() {
  // A function-local static is initialized once. A failed unpack therefore stays null for every
  // later call, and ADD_FAILURE fires only in the test that first asked.
  static std::unique_ptr<UnpackedFmu> unpacked = [] {
    std::string error;
    auto fmu = UnpackedFmu::unpack(PANEL_FMU, error);
    if (fmu == nullptr) {
      ADD_FAILURE() << error;
    }
    return fmu;
  }();
  return unpacked.get();
}

inline pugi::xml_node description_root(pugi::xml_document& document) {
  const UnpackedFmu* fmu = unpacked_panel();
  // The description is parsed again into the caller's document each time. The returned node lives
  // in that document, so the caller must keep it alive. On failure the empty node makes later
  // attribute reads return empty strings and zero.
  if (fmu == nullptr || !document.load_string(fmu->description().c_str())) {
    ADD_FAILURE() << "the panel FMU's description does not parse";
    return {};
  }
  return document.child("fmiModelDescription");
}

// One instance's life through the FMI functions.
class PanelFmu {
 public:
  // Loads the binary (dlopen) and reads the description.
  bool load() {
    const UnpackedFmu* fmu = unpacked_panel();
    if (fmu == nullptr) {
      return false;
    }
    std::string error;
    binary_ = FmuBinary::load(fmu->binary(kPanelIdentifier), error);
    if (binary_ == nullptr) {
      ADD_FAILURE() << error;
      return false;
    }
    pugi::xml_document document;
    const pugi::xml_node root = description_root(document);
    guid_ = root.attribute("guid").as_string();
    // A repeated variable name overwrites the earlier entry.
    for (pugi::xml_node v : root.child("ModelVariables").children("ScalarVariable")) {
      variables_[v.attribute("name").as_string()] = {v.first_child().name(),
                                                     v.attribute("valueReference").as_uint()};
    }
    return true;
  }
  void unload() {
    // The instance is freed before the binary is released, because fmi2FreeInstance is code inside
    // the library.
    free();
    binary_.reset();
  }
  ~PanelFmu() { unload(); }

  // Needs a successful load(); binary_ is null before it.
  const Fmi2Api& fmi() const { return binary_->api(); }
  const std::string& guid() const { return guid_; }
  LogRecorder& log() { return log_; }
  fmi2Component component() const { return component_; }

  fmi2Component instantiate(bool visible, const char* name = "panel") {
    // Always asks for co-simulation with an empty resource location and logging off. An earlier
    // component_ is overwritten without being freed.
    component_ = fmi().fmi2Instantiate(name, fmi2CoSimulation, guid_.c_str(), "", &log_.callbacks(),
                                       visible ? fmi2True : fmi2False, fmi2False);
    return component_;
  }
  // Instantiated, parameters set, initialized: the panel is open and ready to step.
  bool start(bool visible, const std::map<std::string, std::string>& parameters = {}) {
    if (instantiate(visible) == nullptr) {
      ADD_FAILURE() << "fmi2Instantiate refused: " << log_.all();
      return false;
    }
    for (const auto& [name, value] : parameters) {
      if (set_string(name, value) != fmi2OK) {
        return false;
      }
    }
    // The && chain stops at the first call that fails, so later phases are never entered. The
    // experiment has no tolerance, starts at 0 and has no stop time.
    const bool ok = fmi().fmi2SetupExperiment(component_, fmi2False, 0.0, 0.0, fmi2False, 0.0) == fmi2OK &&
                    fmi().fmi2EnterInitializationMode(component_) == fmi2OK &&
                    fmi().fmi2ExitInitializationMode(component_) == fmi2OK;
    EXPECT_TRUE(ok) << log_.all();
    time_ = 0.0;
    return ok;
  }
  fmi2Status step(double size = 0.033) {
    // time_ advances only on fmi2OK, so a refused step leaves the next call at the same point. For
    // example, three default steps give 0.099.
    const fmi2Status status = fmi().fmi2DoStep(component_, time_, size, fmi2True);
    if (status == fmi2OK) {
      time_ += size;
    }
    return status;
  }
  double time() const { return time_; }
  void free() {
    if (component_ != nullptr) {
      fmi().fmi2FreeInstance(component_);
      component_ = nullptr;
    }
  }

  fmi2ValueReference reference(const std::string& name, const std::string& type) const {
    const auto found = variables_.find(name);
    // An unknown name or a wrong type fails the test but still returns 0, and that reference is
    // then passed to the FMU.
    EXPECT_TRUE(found != variables_.end() && found->second.type == type) << name << " is no " << type;
    return found != variables_.end() ? found->second.reference : 0;
  }
  fmi2Status set_real(const std::string& name, double value) {
    const fmi2ValueReference vr = reference(name, "Real");
    return fmi().fmi2SetReal(component_, &vr, 1, &value);
  }
  fmi2Status set_integer(const std::string& name, int value) {
    const fmi2ValueReference vr = reference(name, "Integer");
    return fmi().fmi2SetInteger(component_, &vr, 1, &value);
  }
  fmi2Status set_boolean(const std::string& name, bool value) {
    const fmi2ValueReference vr = reference(name, "Boolean");
    const fmi2Boolean b = value ? fmi2True : fmi2False;
    return fmi().fmi2SetBoolean(component_, &vr, 1, &b);
  }
  fmi2Status set_string(const std::string& name, const std::string& value) {
    const fmi2ValueReference vr = reference(name, "String");
    const fmi2String s = value.c_str();
    return fmi().fmi2SetString(component_, &vr, 1, &s);
  }
  double get_real(const std::string& name) {
    const fmi2ValueReference vr = reference(name, "Real");
    // The -1 start value is what the caller sees if the FMU leaves the output unwritten.
    fmi2Real value = -1.0;
    EXPECT_EQ(fmi().fmi2GetReal(component_, &vr, 1, &value), fmi2OK) << log_.all();
    return value;
  }
  int get_boolean(const std::string& name) {
    const fmi2ValueReference vr = reference(name, "Boolean");
    fmi2Boolean value = -1;
    EXPECT_EQ(fmi().fmi2GetBoolean(component_, &vr, 1, &value), fmi2OK) << log_.all();
    return value;
  }
  int get_integer(const std::string& name) {
    const fmi2ValueReference vr = reference(name, "Integer");
    fmi2Integer value = -1;
    EXPECT_EQ(fmi().fmi2GetInteger(component_, &vr, 1, &value), fmi2OK) << log_.all();
    return value;
  }

 private:
  std::unique_ptr<FmuBinary> binary_;
  std::string guid_;
  std::map<std::string, PanelVariableRef> variables_;
  LogRecorder log_;
  fmi2Component component_ = nullptr;
  double time_ = 0.0;
};

}  // namespace harrow::test

#endif
