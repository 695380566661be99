#ifndef HARROW_TESTS_FMI_FMU_SESSION_H
#define HARROW_TESTS_FMI_FMU_SESSION_H

// An importer's view of one FMU: the archive unpacked, the binary loaded, the variables read
// from the description, the calls made through the exported functions only. And the model
// plug-in of the same model, driven through its simulator interface, as the oracle of what
// each variable should hold.

#include "fmu_cases.h"
#include "fmu_files.h"

#include <harrow/pmi/variables.h>

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace harrow::test {

struct DescribedVariable {
  std::string name;
  fmi2ValueReference reference;
  std::string type;  // Real, Integer, Boolean or Enumeration
  std::string causality;
};

// A value read from either side, compared exactly.
using Value = std::variant<double, int>;

class FmuSession {
 public:
  explicit FmuSession(const BuiltFmu& fmu);

  bool ready() const { return fmi_ != nullptr; }
  const std::string& problem() const { return problem_; }
  const Fmi2Api& fmi() const { return *fmi_; }
  const std::string& guid() const { return guid_; }
  const std::vector<DescribedVariable>& variables() const { return variables_; }
  const DescribedVariable& variable(const std::string& name) const;
  LogRecorder& log() { return log_; }

  fmi2Component instantiate(const char* name = "session");
  // Instantiated, experiment set up from `start_time`, initialization done: ready to step.
  fmi2Component start(double start_time = 0.0);
  fmi2Component component() const { return component_; }
  void free();

  fmi2Status set(const std::string& name, Value value);
  Value get(const std::string& name);
  // Every variable but the period, by name.
  std::map<std::string, Value> snapshot();

 private:
  std::unique_ptr<UnpackedFmu> unpacked_;
  std::unique_ptr<FmuBinary> binary_;
  const Fmi2Api* fmi_ = nullptr;
  std::string problem_;
  std::string guid_;
  std::vector<DescribedVariable> variables_;
  LogRecorder log_;
  fmi2Component component_ = nullptr;
};

// The model plug-in of the same model: PmiInit on load.
class PluginOracle {
 public:
  explicit PluginOracle(const char* path);
  ~PluginOracle();
  PluginOracle(const PluginOracle&) = delete;
  PluginOracle& operator=(const PluginOracle&) = delete;

  bool ready() const { return handle_ != nullptr; }
  void init();
  void reset();
  int step();
  void set(const std::string& path, Value value);
  // The plug-in's value of an FMU variable, read as the FMU's base type reads it.
  Value get(const DescribedVariable& v) const;

 private:
  void* handle_ = nullptr;
  PmiSimulator simulator_{};
  std::map<std::string, pmi::Variable> variables_;
  int (*init_)() = nullptr;
  int (*reset_)() = nullptr;
  int (*step_)() = nullptr;
};

// Values an importer would feed the inputs at cycle n: varied, within each type.
Value input_value(const DescribedVariable& v, int n, int which);

std::string text(const Value& v);

}  // namespace harrow::test

#endif
