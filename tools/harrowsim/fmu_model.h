#ifndef HARROW_TOOLS_HARROWSIM_FMU_MODEL_H
#define HARROW_TOOLS_HARROWSIM_FMU_MODEL_H

// An FMI 2.0 Co-Simulation FMU behind the model interface: unpacked into a private folder,
// its description read and checked, its binary loaded and instantiated, its variables set and
// read through fmi2Set/Get by value reference, one communication step per step of the run,
// its state saved through the FMU's own serialisation.

#include "fmu_archive.h"
#include "fmu_library.h"
#include "model.h"
#include "model_description.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace harrow::sim {

class FmuModel final : public Model {
 public:
  // Opens the FMU archive at `path`; `step` is the communication step (nothing: the FMU's
  // default, DefaultExperiment stepSize); the FMU's log messages of a warning or worse go to
  // `err`. `visible`: what fmi2Instantiate is told (an FMU with a window of its own, such as the
  // panel's, opens it).
  FmuModel(const std::string& path, std::optional<double> step, std::ostream& err, bool visible = false);
  ~FmuModel() override;

  // The communication step: nothing when none was given and the FMU gives no default, which
  // a listing does not need and a run must then set before its first step.
  std::optional<double> step_size() const { return step_; }
  void set_step_size(double seconds) { step_ = seconds; }

  const std::vector<ModelVariable>& variables() const override { return variables_; }
  std::string list_legend() const override;
  std::string default_real_format() const override { return {}; }

  bool parse(std::size_t index, std::string_view text, bool store, std::string& error) override;
  std::string format(std::size_t index, const std::string& real_format) override;
  Family family(std::size_t index) const override;
  Transfer read(std::size_t index) override;
  void write(std::size_t index, const Transfer& value) override;

  void start() override;
  void ready() override;
  void step(long long k) override;
  double time(long long k) const override;
  void stop() override;
  bool finished() const override { return finished_; }

  std::string why_state_cannot_be_saved() const override;
  std::string save_state() override;
  void load_state(std::istream& in, const std::string& name) override;

  // Called through the FMU's logger callback.
  void log(fmi2Status status, const char* category, const std::string& message);

 private:
  void read_description(const std::string& path);
  void load_binary(const std::string& path);
  void instantiate();
  // Throws Failure naming `call` when `status` is worse than a warning.
  void check(fmi2Status status, const std::string& call);
  const fmi::ScalarVariable& described(std::size_t index) const { return description_.variables[index]; }

  TemporaryFolder folder_;  // first: removed after the library is unloaded
  fmi::ModelDescription description_;
  std::unique_ptr<FmuLibrary> library_;
  fmi2CallbackFunctions callbacks_{};  // kept until the instance is freed
  fmi2Component instance_ = nullptr;
  std::vector<ModelVariable> variables_;
  std::optional<double> step_;
  double start_time_ = 0.0;  // of this run: the description's, or a restored state's
  long long steps_done_ = 0;
  bool failed_ = false;    // a call returned fmi2Error: only freeing is left
  bool fatal_ = false;     // a call returned fmi2Fatal: no call at all is left
  bool finished_ = false;  // a step was discarded and the FMU reported fmi2Terminated
  bool visible_ = false;
  std::ostream& err_;
  std::string last_message_;
};

}  // namespace harrow::sim

#endif
