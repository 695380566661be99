#include "simulation.h"

#include "connections.h"
#include "endpoints.h"
#include "files.h"
#include "fmu_model.h"
#include "harrow/environment.h"
#include "inputs.h"
#include "lookup.h"
#include "outputs.h"
#include "pacing.h"
#include "panel_link.h"
#include "plugin_model.h"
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

std::unique_ptr<Model> openModel(const Options& options, std::ostream& err) {
  std::string error;
  const auto path = modelPath(options.model, error);
  if (!path)
    throw Failure{error};
  if (isFmuName(*path))
    return std::make_unique<FmuModel>(*path, options.step, err);
  return std::make_unique<PluginModel>(*path, options.periodMs);
}

// Whether the panel can open a window: it draws headless when asked to or without a display.
bool windowExpected() {
  const char* display = std::getenv("DISPLAY");
  return !harrow::headless_requested() && display != nullptr && *display != '\0';
}

class Run {
 public:
  Run(const Options& options, std::ostream& out, std::ostream& err)
      : options_(options), stdout_(out), err_(err) {}

  void execute() {
    if (cosimulation() || isFmuName(options_.model))
      interrupts_.emplace();
    model_ = openModel(options_, err_);
    realFormat_ = options_.realFormat ? *options_.realFormat : model_->defaultRealFormat();
    if (options_.list) {
      list();
      return;
    }
    prepare();
    startModel();
    if (cosimulation()) {
      panel_ = std::make_unique<PanelLink>(panelFile_, options_.snapshot, windowExpected(),
                                           static_cast<double>(options_.periodMs) / 1000.0, err_);
      endpoints_->attach(panel_.get());
    }
    OutputTable output(stdout_, options_.outputFile, printed_, options_.time, realFormat_);
    run(output);
    settlePanel();
    if (stateFile_)
      stateFile_->commit(model_->saveState());
    model_->stop();
    std::optional<Failure> snapshotFailure;
    try {
      if (panel_)
        panel_->close(err_);
    } catch (const Failure& f) {
      snapshotFailure = f;
    }
    output.finish();
    if (snapshotFailure)
      throw *snapshotFailure;
  }

 private:
  bool cosimulation() const { return !options_.panel.empty(); }

  void list() {
    std::ostringstream text;
    text << model_->listLegend() << "path\tkind\ttype\n";
    for (const ModelVariable& v : model_->variables())
      text << v.path << '\t' << v.kind << '\t' << v.type << '\n';
    writeWhole(stdout_, text.str());
  }

  // Every check that needs no step: names, values, connections, the state file's path.
  void prepare() {
    if (cosimulation()) {
      std::string error;
      const auto path = panelPath(options_.panel, error);
      if (!path)
        throw Failure{error};
      panelFile_ = *path;
    }
    if (!options_.snapshot.empty() && !cosimulation())
      throw Failure{"--snapshot needs a panel (--panel)"};
    endpoints_.emplace(*model_, cosimulation());
    printed_ = printedColumns();
    if (!options_.inputsFile.empty()) {
      inputs_ = readInputs(options_.inputsFile, *endpoints_);
      if (options_.cycles && static_cast<std::size_t>(*options_.cycles) < inputs_.size()) {
        err_ << "harrowSim: note: " << inputs_.name << " has " << inputs_.size() << " rows; --cycles "
             << *options_.cycles << " runs only the first " << *options_.cycles << '\n';
      }
    }
    checkSets();
    links_ = resolveConnections(options_, *endpoints_, inputs_.columns);
    if (cosimulation() && options_.connections.empty() && !hasRateModelVariables(*endpoints_)) {
      err_ << "harrowSim: note: " << options_.model
           << " is not the rate model and no --connect is given: the panel runs with no connection\n";
    }
    if (!options_.saveState.empty()) {
      if (const std::string why = model_->whyStateCannotBeSaved(); !why.empty())
        throw Failure{"--save-state: " + why};
      stateFile_.emplace(options_.saveState);
    }
  }

  std::vector<Endpoint> printedColumns() const {
    std::vector<Endpoint> printed;
    for (const std::string& path : options_.printed)
      printed.push_back(endpoints_->resolve(path));
    if (printed.empty()) {
      for (const ModelVariable& v : model_->variables()) {
        if (v.printedByDefault)
          printed.push_back(Endpoint{v.path, &v, nullptr});
      }
    }
    return printed;
  }

  void checkSets() const {
    for (const Assignment& a : options_.sets) {
      if (a.path.compare(0, 6, "panel.") == 0)
        throw Failure{"--set " + shortened(a.path) +
                      ": --set takes model inputs; a panel input is fed by --connect or --inputs"};
      const ModelVariable& v = endpoints_->variable(a.path);
      if (v.role != Role::input && v.role != Role::parameter) {
        throw Failure{"--set " + shortened(a.path) + ": " + a.path + " is " + Endpoints::kindPhrase(v) +
                      " of the model, which every cycle overwrites; only inputs can be set"};
      }
      endpoints_->parse(Endpoint{a.path, &v, nullptr}, a.value, "--set " + shortened(a.path), false);
    }
  }

  void applySets(bool parameters) {
    for (const Assignment& a : options_.sets) {
      const ModelVariable& v = endpoints_->variable(a.path);
      if ((v.role == Role::parameter) == parameters)
        endpoints_->parse(Endpoint{a.path, &v, nullptr}, a.value, "--set " + shortened(a.path), true);
    }
  }

  // Parameters before the start; inputs while the model takes start values, or after a
  // restored state, which they then override.
  void startModel() {
    applySets(true);
    model_->start();
    if (options_.loadState.empty()) {
      applySets(false);
      model_->ready();
      return;
    }
    model_->ready();
    std::ifstream file;
    openForReading(file, options_.loadState, std::ios::binary);
    model_->loadState(file, options_.loadState);
    applySets(false);
  }

  void run(OutputTable& output) {
    output.header();
    std::optional<long long> steps = options_.cycles;
    if (!steps && !options_.inputsFile.empty())
      steps = static_cast<long long>(inputs_.size());
    if (!steps && !cosimulation())
      steps = 1;
    if (options_.initialRow) {
      withPanelLocked([&] { output.row(0, model_->time(0), *endpoints_); });
      if (panel_)
        panel_->unlock();
    }
    if (!steps && cosimulation() && !windowExpected()) {
      err_ << "harrowSim: note: the panel draws without a window; the run goes on until it is interrupted"
              " (give --cycles or --inputs to end it)\n";
    }
    Pacer pacer(options_.periodMs, options_.fast);
    for (long long k = 1; !steps || k <= *steps; ++k) {
      if (InterruptGuard::interrupted() || (panel_ && panel_->closed()))
        break;
      withPanelLocked([&] { stepOnce(output, k); });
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
  void withPanelLocked(Work work) {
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

  void stepOnce(OutputTable& output, long long k) {
    copyLinks(links_, true, *endpoints_);
    if (static_cast<std::size_t>(k) <= inputs_.size())
      inputs_.apply(static_cast<std::size_t>(k - 1), *endpoints_);
    model_->step(k);
    if (model_->finished())
      return;
    copyLinks(links_, false, *endpoints_);
    output.row(k, model_->time(k), *endpoints_);
  }

  // The panel draws on its own thread, and its exports give no sign that a requested frame is
  // drawn: after the last step of a fast run it is given one period to draw that step's frame
  // before it is unloaded (and writes its snapshot). A paced run already waited a period.
  void settlePanel() {
    if (panel_ && !panel_->closed() && options_.fast)
      std::this_thread::sleep_for(std::chrono::milliseconds(options_.periodMs));
  }

  const Options& options_;
  std::ostream& stdout_;
  std::ostream& err_;
  std::optional<InterruptGuard> interrupts_;
  std::unique_ptr<Model> model_;
  std::string realFormat_;
  std::string panelFile_;
  std::optional<Endpoints> endpoints_;
  std::vector<Endpoint> printed_;
  InputTable inputs_;
  std::vector<Link> links_;
  std::optional<FileReplacement> stateFile_;
  std::unique_ptr<PanelLink> panel_;
};

}  // namespace

int runSimulation(const Options& options, std::ostream& out, std::ostream& err) {
  try {
    Run(options, out, err).execute();
    return 0;
  } catch (const Failure& failure) {
    out.flush();
    err << "harrowSim: " << failure.message << '\n';
    return 1;
  }
}

}  // namespace harrow::sim
