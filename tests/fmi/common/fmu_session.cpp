/*
 * Drives one FMU the way an importer would, and drives the model plug-in of the same model as the
 * reference for its values. The FmuSession constructor unpacks the archive, reads the guid and
 * scalar variables from the description and loads the binary; any failure leaves ready() false and
 * the reason in problem(). After start() or instantiate(), set, get and snapshot reach variables
 * by name through the stored component, choosing the FMI call by the variable's base type.
 * PluginOracle opens the plug-in, initialises it and maps variable paths to memory that its set
 * and get access directly.
 */
#include "fmu_session.h"

#include <dlfcn.h>
#include <pugixml.hpp>

#include <cstring>
#include <stdexcept>

namespace harrow::test {

FmuSession::FmuSession(const BuiltFmu& fmu) {
  // Each step writes its failure into problem_ and stops; fmi_ then stays null, which is what
  // ready() reports.
  unpacked_ = UnpackedFmu::unpack(fmu.archive, problem_);
  if (unpacked_ == nullptr)
    return;
  pugi::xml_document d;
  if (!d.load_string(unpacked_->description().c_str())) {
    problem_ = "the description does not parse";
    return;
  }
  const pugi::xml_node root = d.child("fmiModelDescription");
  guid_ = root.attribute("guid").as_string();
  // The type is the name of the variable's first child element; causality defaults to local when
  // the attribute is absent, and a missing valueReference reads as 0.
  for (pugi::xml_node v : root.child("ModelVariables").children("ScalarVariable")) {
    variables_.push_back({v.attribute("name").as_string(),
                          static_cast<fmi2ValueReference>(v.attribute("valueReference").as_uint()),
                          v.first_child().name(), v.attribute("causality").as_string("local")});
  }
  binary_ = FmuBinary::load(
      unpacked_->binary(root.child("CoSimulation").attribute("modelIdentifier").as_string()), problem_);
  // Set only once the library has loaded with all its functions, so fmi() and every call below
  // need ready() to be true.
  if (binary_ != nullptr)
    fmi_ = &binary_->api();
}

// Linear search by exact name; an unknown name throws std::out_of_range rather than returning a
// default.
const DescribedVariable& FmuSession::variable(const std::string& name) const {
  for (const DescribedVariable& v : variables_) {
    if (v.name == name)
      return v;
  }
  throw std::out_of_range("no variable " + name);
}

fmi2Component FmuSession::instantiate(const char* name) {
  // Co-simulation, an empty resource location, not visible and logging off; the callbacks belong
  // to this session's recorder, so messages land in log().
  component_ = fmi_->fmi2Instantiate(name, fmi2CoSimulation, guid_.c_str(), "", &log_.callbacks(), fmi2False,
                                     fmi2False);
  return component_;
}

fmi2Component FmuSession::start(double start_time) {
  // Short-circuits at the first failing call and returns null; component_ may still hold the
  // instance then, for free() to release.
  if (instantiate() == nullptr ||
      fmi_->fmi2SetupExperiment(component_, fmi2False, 0, start_time, fmi2False, 0) != fmi2OK ||
      fmi_->fmi2EnterInitializationMode(component_) != fmi2OK ||
      fmi_->fmi2ExitInitializationMode(component_) != fmi2OK)
    return nullptr;
  return component_;
}

// Clears component_ so later calls on the session do not reach the freed instance.
void FmuSession::free() {
  fmi_->fmi2FreeInstance(component_);
  component_ = nullptr;
}

fmi2Status FmuSession::set(const std::string& name, Value value) {
  const DescribedVariable& v = variable(name);
  // Real takes a double and every other type an int, with Enumeration going through
  // fmi2SetInteger; std::get throws std::bad_variant_access if the Value holds the other
  // alternative.
  if (v.type == "Real") {
    const double x = std::get<double>(value);
    return fmi_->fmi2SetReal(component_, &v.reference, 1, &x);
  }
  const int x = std::get<int>(value);
  if (v.type == "Boolean")
    return fmi_->fmi2SetBoolean(component_, &v.reference, 1, &x);
  return fmi_->fmi2SetInteger(component_, &v.reference, 1, &x);
}

Value FmuSession::get(const std::string& name) {
  const DescribedVariable& v = variable(name);
  if (v.type == "Real") {
    // Preset so that a call which writes nothing returns -12345 instead of an indeterminate value.
    double x = -12345.0;
    fmi_->fmi2GetReal(component_, &v.reference, 1, &x);
    return x;
  }
  int x = -12345;
  if (v.type == "Boolean")
    fmi_->fmi2GetBoolean(component_, &v.reference, 1, &x);
  else
    fmi_->fmi2GetInteger(component_, &v.reference, 1, &x);
  return x;
}

std::map<std::string, Value> FmuSession::snapshot() {
  std::map<std::string, Value> values;
  for (const DescribedVariable& v : variables_) {
    // Parameters, i.e. the period, are left out.
    if (v.causality != "parameter")
      values[v.name] = get(v.name);
  }
  return values;
}

PluginOracle::PluginOracle(const char* path) {
  handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr)
    return;
  // Symbols are resolved by name; PmiInitValues fills the oracle's own simulator before PmiInit
  // runs, and the mapping is read only after initialisation.
  const auto init_values = reinterpret_cast<void (*)(PmiSimulator*)>(dlsym(handle_, "PmiInitValues"));
  const auto mapping = reinterpret_cast<const PmiScope* (*)()>(dlsym(handle_, "PmiGetMapping"));
  init_ = reinterpret_cast<int (*)()>(dlsym(handle_, "PmiInit"));
  reset_ = reinterpret_cast<int (*)()>(dlsym(handle_, "PmiReset"));
  step_ = reinterpret_cast<int (*)()>(dlsym(handle_, "PmiStep"));
  init_values(&simulator_);
  init_();
  // Keyed by path, which equals the FMU variable's name, so get() can look up a DescribedVariable
  // by its name.
  for (pmi::Variable& v : pmi::collect_variables(*mapping()))
    variables_.emplace(v.path, v);
}

PluginOracle::~PluginOracle() {
  if (handle_ != nullptr)
    dlclose(handle_);
}

void PluginOracle::init() { init_(); }
void PluginOracle::reset() { reset_(); }
int PluginOracle::step() { return step_(); }

void PluginOracle::set(const std::string& path, Value value) {
  const pmi::Variable& v = variables_.at(path);
  // The width decides the encoding: 8 bytes as a double, 4 as a 32-bit int, anything else as a
  // flag stored as 1 or 0; memcpy avoids assuming the address is aligned.
  if (v.size == 8) {
    const double x = std::get<double>(value);
    std::memcpy(v.address, &x, 8);
  } else if (v.size == 4) {
    const std::int32_t x = std::get<int>(value);
    std::memcpy(v.address, &x, 4);
  } else {
    *v.address = std::get<int>(value) != 0 ? 1 : 0;
  }
}

// Reads by the FMU's base type rather than by the width; a Boolean is true only if the stored
// value is exactly 1.
Value PluginOracle::get(const DescribedVariable& d) const {
  const pmi::Variable& v = variables_.at(d.name);
  if (d.type == "Real") {
    double x;
    std::memcpy(&x, v.address, 8);
    return x;
  }
  if (d.type == "Boolean")
    return *v.address == 1 ? 1 : 0;
  std::int32_t x;
  std::memcpy(&x, v.address, 4);
  return x;
}

// Deterministic per cycle n and input index which. Real moves in steps of 7.5 from -45 to 45, e.g.
// n=1, which=0 gives 5 and so -7.5; Boolean is 0 whenever n+which is a multiple of 3; Integer
// spans -12 to 28 for non-negative arguments, e.g. n=3, which=2 gives 47%41-12 = -6.
Value input_value(const DescribedVariable& v, int n, int which) {
  if (v.type == "Real")
    return -45.0 + 7.5 * ((n * 5 + which * 3) % 13);
  if (v.type == "Boolean")
    return (n + which) % 3 != 0 ? 1 : 0;
  return (n * 7 + which * 13) % 41 - 12;
}

// Doubles print with std::to_string's six decimals, so the text can hide differences that the
// exact comparison sees.
std::string text(const Value& v) {
  return std::holds_alternative<double>(v) ? std::to_string(std::get<double>(v))
                                           : std::to_string(std::get<int>(v));
}

}  // namespace harrow::test
