#ifndef HARROW_TOOLS_HARROWSIM_PLUGIN_MODEL_H
#define HARROW_TOOLS_HARROWSIM_PLUGIN_MODEL_H

// A model plug-in (Gyrex__Gyrex.so, FUSION__probe.so) behind the model interface: loaded with
// dlopen, its variables found through its mapping tables and read and written in its memory,
// stepped one cycle at a time, its state saved as its dump.

#include "model.h"
#include "model_library.h"
#include "variables.h"

#include <memory>
#include <string>
#include <vector>

namespace harrow::sim {

class PluginModel final : public Model {
 public:
  // Loads the plug-in at `path`; `period_ms` is the time of one cycle.
  PluginModel(const std::string& path, long long period_ms);

  const std::vector<ModelVariable>& variables() const override { return variables_; }
  std::string list_legend() const override;
  std::string default_real_format() const override;

  bool parse(std::size_t index, std::string_view text, bool store, std::string& error) override;
  std::string format(std::size_t index, const std::string& real_format) override;
  Family family(std::size_t index) const override;
  Transfer read(std::size_t index) override;
  void write(std::size_t index, const Transfer& value) override;

  void start() override;
  void ready() override {}
  void step(long long k) override;
  double time(long long k) const override;
  void stop() override;

  std::string why_state_cannot_be_saved() const override { return {}; }
  std::string save_state() override;
  void load_state(std::istream& in, const std::string& name) override;

 private:
  const PmiApi& pmi() const { return library_->api(); }
  void check_restored_values(const std::vector<char>& before, const std::string& name);

  std::unique_ptr<ModelLibrary> library_;
  std::vector<Variable> memory_;  // where each variable lives, in the order of variables_
  std::vector<ModelVariable> variables_;
  long long period_ms_;
  PmiSimulator record_{};
};

}  // namespace harrow::sim

#endif
