#include "simulation.h"

#include "connections.h"
#include "endpoints.h"
#include "files.h"
#include "fmu_model.h"
#include "fmu_panel.h"
#include "harrow/environment.h"
#include "inputs.h"
#include "lookup.h"
#include "outputs.h"
#include "pacing.h"
#include "plugin_model.h"
#include "plugin_panel.h"
#include "value_text.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace harrow::sim {

namespace {

std::unique_ptr<Model> open_model(const Options& options, std::ostream& err) {
  std::string error;
  const auto path = model_path(options.model, error);
  if (!path)
    throw Failure{error};
  if (!is_fmu_name(*path))
    return std::make_unique<PluginModel>(*path, options.period_ms);
  auto fmu = std::make_unique<FmuModel>(*path, options.step, err);
  // An FMU that gives no default step steps by the run's period, the panel's cycle, as a
  // plug-in does; a listing takes no step.
  if (!fmu->step_size() && !options.list) {
    const double step = static_cast<double>(options.period_ms) / 1000.0;
    err << "harrowSim: note: " << options.model
        << " gives no default step size (DefaultExperiment stepSize): it steps by the period, " << step
        << " s (--step SECONDS for another)\n";
    fmu->set_step_size(step);
  }
  return fmu;
}

// Whether the panel can open a window: it draws headless when asked to or without a display.
bool window_expected() {
  const char* display = std::getenv("DISPLAY");
  return !harrow::headless_requested() && display != nullptr && *display != '\0';
}

// The panel at `path`: the panel FMU for a NAME.fmu (one communication step of `step_seconds`
// per cycle, a window when a display is there), else the display plug-in (which decides about
// its window itself). `snapshot`: where its last frame goes when it stops (empty: nowhere).
std::unique_ptr<Panel> open_panel(const std::string& path, const std::string& snapshot,
                                  const PanelServing& serving, double step_seconds, std::ostream& err) {
  if (is_fmu_name(path))
    return std::make_unique<FmuPanel>(path, snapshot, serving, window_expected(), step_seconds, err);
  return std::make_unique<PluginPanel>(path, snapshot, serving);
}

class Run {
 public:
  Run(const Options& options, std::ostream& out, std::ostream& err)
      : options_(options), stdout_(out), err_(err) {}

  void execute() {
    if (cosimulation() || is_fmu_name(options_.model))
      interrupts_.emplace();
    model_ = open_model(options_, err_);
    real_format_ = options_.real_format ? *options_.real_format : model_->default_real_format();
    if (options_.list) {
      list();
      return;
    }
    prepare();
    start_model();
    if (cosimulation()) {
      panel_ = open_panel(panel_file_, options_.snapshot, {options_.serve, options_.serve_view_only},
                          static_cast<double>(options_.period_ms) / 1000.0, err_);
      endpoints_->attach(panel_.get());
    }
    OutputTable output(stdout_, options_.output_file, printed_, options_.time, real_format_);
    run(output);
    settle_panel();
    if (state_file_)
      state_file_->commit(model_->save_state());
    model_->stop();
    std::optional<Failure> snapshot_failure;
    try {
      if (panel_)
        panel_->close(err_);
    } catch (const Failure& f) {
      snapshot_failure = f;
    }
    output.finish();
    if (snapshot_failure)
      throw *snapshot_failure;
  }

 private:
  bool cosimulation() const { return !options_.panel.empty(); }

  void list() {
    std::ostringstream text;
    text << model_->list_legend() << "path\tkind\ttype\n";
    for (const ModelVariable& v : model_->variables())
      text << v.path << '\t' << v.kind << '\t' << v.type << '\n';
    write_whole(stdout_, text.str());
  }

  // Every check that needs no step: names, values, connections, the state file's path.
  void prepare() {
    if (cosimulation()) {
      std::string error;
      const auto path = panel_path(options_.panel, error);
      if (!path)
        throw Failure{error};
      panel_file_ = *path;
    }
    if (!options_.snapshot.empty() && !cosimulation())
      throw Failure{"--snapshot needs a panel (--panel)"};
    endpoints_.emplace(*model_, cosimulation());
    printed_ = printed_columns();
    if (!options_.inputs_file.empty()) {
      inputs_ = read_inputs(options_.inputs_file, *endpoints_);
      if (options_.cycles && static_cast<std::size_t>(*options_.cycles) < inputs_.size()) {
        err_ << "harrowSim: note: " << inputs_.name << " has " << inputs_.size() << " rows; --cycles "
             << *options_.cycles << " runs only the first " << *options_.cycles << '\n';
      }
    }
    check_sets();
    links_ = resolve_connections(options_, *endpoints_, inputs_.columns);
    if (cosimulation() && options_.connections.empty() && !has_rate_model_variables(*endpoints_)) {
      err_ << "harrowSim: note: " << options_.model
           << " is not the rate model and no --connect is given: the panel runs with no connection\n";
    }
    if (!options_.save_state.empty()) {
      if (const std::string why = model_->why_state_cannot_be_saved(); !why.empty())
        throw Failure{"--save-state: " + why};
      state_file_.emplace(options_.save_state);
    }
  }

  std::vector<Endpoint> printed_columns() const {
    std::vector<Endpoint> printed;
    for (const std::string& path : options_.printed)
      printed.push_back(endpoints_->resolve(path));
    if (printed.empty()) {
      for (const ModelVariable& v : model_->variables()) {
        if (v.printed_by_default)
          printed.push_back(Endpoint{v.path, &v, nullptr});
      }
    }
    return printed;
  }

  void check_sets() const {
    for (const Assignment& a : options_.sets) {
      if (a.path.compare(0, 6, "panel.") == 0)
        throw Failure{"--set " + shortened(a.path) +
                      ": --set takes model inputs; a panel input is fed by --connect or --inputs"};
      const ModelVariable& v = endpoints_->variable(a.path);
      if (v.role != Role::kInput && v.role != Role::kParameter) {
        throw Failure{"--set " + shortened(a.path) + ": " + a.path + " is " + Endpoints::kind_phrase(v) +
                      " of the model, which every cycle overwrites; only inputs can be set"};
      }
      endpoints_->parse(Endpoint{a.path, &v, nullptr}, a.value, "--set " + shortened(a.path), false);
    }
  }

  void apply_sets(bool parameters) {
    for (const Assignment& a : options_.sets) {
      const ModelVariable& v = endpoints_->variable(a.path);
      if ((v.role == Role::kParameter) == parameters)
        endpoints_->parse(Endpoint{a.path, &v, nullptr}, a.value, "--set " + shortened(a.path), true);
    }
  }

  // Parameters before the start; inputs while the model takes start values, or after a
  // restored state, which they then override.
  void start_model() {
    apply_sets(true);
    model_->start();
    if (options_.load_state.empty()) {
      apply_sets(false);
      model_->ready();
      return;
    }
    model_->ready();
    std::ifstream file;
    open_for_reading(file, options_.load_state, std::ios::binary);
    model_->load_state(file, options_.load_state);
    apply_sets(false);
  }

  void run(OutputTable& output) {
    output.header();
    std::optional<long long> steps = options_.cycles;
    if (!steps && !options_.inputs_file.empty())
      steps = static_cast<long long>(inputs_.size());
    if (!steps && !cosimulation())
      steps = 1;
    if (options_.initial_row) {
      with_panel_locked([&] { output.row(0, model_->time(0), *endpoints_); });
      if (panel_)
        panel_->unlock();
    }
    if (!steps && cosimulation() && !window_expected()) {
      err_ << "harrowSim: note: the panel draws without a window; the run goes on until it is interrupted"
              " (give --cycles or --inputs to end it)\n";
    }
    Pacer pacer(options_.period_ms, options_.fast);
    for (long long k = 1; !steps || k <= *steps; ++k) {
      if (InterruptGuard::interrupted() || (panel_ && panel_->closed()))
        break;
      with_panel_locked([&] { step_once(output, k); });
      if (model_->finished()) {
        err_ << "harrowSim: the model asked to stop after step " << k - 1 << '\n';
        if (panel_)
          panel_->unlock();
        break;
      }
      if (panel_) {
        panel_->draw();
        pacer.wait();
      }
    }
  }

  // Runs `work` holding the panel's I/O lock (when there is a panel); the caller releases it
  // (a step's draw does), or this does when `work` fails.
  template <class Work>
  void with_panel_locked(Work work) {
    if (!panel_) {
      work();
      return;
    }
    panel_->lock();
    try {
      work();
    } catch (...) {
      panel_->unlock();
      throw;
    }
  }

  void step_once(OutputTable& output, long long k) {
    copy_links(links_, true, *endpoints_);
    if (static_cast<std::size_t>(k) <= inputs_.size())
      inputs_.apply(static_cast<std::size_t>(k - 1), *endpoints_);
    model_->step(k);
    if (model_->finished())
      return;
    copy_links(links_, false, *endpoints_);
    output.row(k, model_->time(k), *endpoints_);
  }

  // The panel draws on its own thread, and its exports give no sign that a requested frame is
  // drawn: after the last step of a fast run it is given one period to draw that step's frame
  // before it is unloaded (and writes its snapshot). A paced run already waited a period.
  void settle_panel() {
    if (panel_ && !panel_->closed() && options_.fast)
      std::this_thread::sleep_for(std::chrono::milliseconds(options_.period_ms));
  }

  const Options& options_;
  std::ostream& stdout_;
  std::ostream& err_;
  std::optional<InterruptGuard> interrupts_;
  std::unique_ptr<Model> model_;
  std::string real_format_;
  std::string panel_file_;
  std::optional<Endpoints> endpoints_;
  std::vector<Endpoint> printed_;
  InputTable inputs_;
  std::vector<Link> links_;
  std::optional<FileReplacement> state_file_;
  std::unique_ptr<Panel> panel_;
};

}  // namespace

int run_simulation(const Options& options, std::ostream& out, std::ostream& err) {
  try {
    Run(options, out, err).execute();
    return 0;
  } catch (const Failure& failure) {
    out.flush();
    err << "harrowSim: " << failure.message << '\n';
    return failure.status;
  }
}

}  // namespace harrow::sim
