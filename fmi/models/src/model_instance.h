#ifndef HARROW_FMI_MODELS_MODEL_INSTANCE_H
#define HARROW_FMI_MODELS_MODEL_INSTANCE_H

// The FMU of the model the glue is linked into, as the FMI layer drives it: the model's
// variables, its cycles run by steps, and its states.
//
// The model keeps one record in the library's static storage, so a process holds at most one
// instance at a time (the description says canBeInstantiatedOnlyOncePerProcess).
//
// Time: cycle k (k = 1, 2, ...) of the model runs at startTime + k * period; a step from t to
// t + h runs every cycle whose time lies in (t, t + h], both ends compared with a relative
// tolerance of kRelativeTimeTolerance of the period, so that steps of exactly the period run one
// cycle each.

#include "fmu_variables.h"

#include <harrow/fmi/fmu_instance.h>
#include <harrow/pmi/abi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace harrow::fmi {

class ModelInstance final : public FmuInstance {
 public:
  explicit ModelInstance(ModelVariables variables);
  ~ModelInstance() override;
  ModelInstance(const ModelInstance&) = delete;
  ModelInstance& operator=(const ModelInstance&) = delete;

  std::optional<VariableFacts> variable(ValueSpace space, fmi2ValueReference reference) const override;
  fmi2Real get_real(fmi2ValueReference reference) const override;
  fmi2Integer get_integer(fmi2ValueReference reference) const override;
  fmi2Boolean get_boolean(fmi2ValueReference reference) const override;
  std::string refuse_real(fmi2ValueReference reference, fmi2Real value) const override;
  std::string refuse_integer(fmi2ValueReference reference, fmi2Integer value) const override;
  void set_real(fmi2ValueReference reference, fmi2Real value) override;
  void set_integer(fmi2ValueReference reference, fmi2Integer value) override;
  void set_boolean(fmi2ValueReference reference, bool value) override;

  void set_up(double start_time) override;
  std::string refuse_step(double from, double to) const override;
  Outcome step(double from, double to) override;
  Outcome terminate() override;
  void reset() override;

  bool has_states() const override { return true; }
  std::vector<char> save_state(const RunState& run) const override;
  std::string refuse_state(const char* bytes, std::size_t size) const override;
  RunState restore_state(const std::vector<char>& bytes) override;

 private:
  const FmuVariable& variable_of(ValueSpace space, fmi2ValueReference reference) const;
  double cycle_tolerance(double at) const;
  double cycle_time(std::uint64_t k) const;
  std::uint64_t last_cycle_by(double at) const;
  void initialize_model();

  ModelVariables variables_;
  PmiSimulator simulator_{};
  double start_time_ = 0.0;
  double period_ = kDefaultPeriod;
  std::uint64_t last_cycle_ = 0;
};

}  // namespace harrow::fmi

#endif
