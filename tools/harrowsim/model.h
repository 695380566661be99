#ifndef HARROW_TOOLS_HARROWSIM_MODEL_H
#define HARROW_TOOLS_HARROWSIM_MODEL_H

// A model as harrowSim drives it, whatever its kind: a list of variables, values read and
// written as text (options, CSV) or as plain numbers (connections), a start, steps and a state
// that can be saved and restored. Two kinds implement it side by side: PluginModel (a model
// plug-in, driven through its simulator interface) and FmuModel (an FMI 2.0 Co-Simulation
// FMU). Every method reports a fault by throwing Failure.

#include "failure.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace harrow::sim {

// What may be done with a variable.
enum class Role {
  kInput,      // set before the first step and between steps
  kParameter,  // set only before the model starts (--set)
  kOutput,     // computed by every step
  kLocal,      // computed by every step, not part of the interface
  kOther,      // anything else (an FMU's independent variable, a calculated parameter)
};

struct ModelVariable {
  std::string path;  // as --list shows it and the options take it
  std::string kind;  // as --list shows it: input, output, local, element, parameter, ...
  std::string type;  // as --list shows it
  Role role;         // for an array element, its array's
  bool element;      // an element of an array variable
  bool printed_by_default;
};

// A value's family when it crosses a connection: members of one family convert into each other.
enum class Family { kReal, kBoolean, kInteger, kNone };

const char* family_name(Family family);

// One value on its way through a connection.
struct Transfer {
  double real = 0.0;
  std::uint8_t boolean = 0;
  std::int32_t integer = 0;
};

class Model {
 public:
  virtual ~Model() = default;

  virtual const std::vector<ModelVariable>& variables() const = 0;
  // The "#" lines --list writes before the header, explaining kinds and types.
  virtual std::string list_legend() const = 0;
  // The printf format reals are printed with when none is chosen; empty: the shortest text
  // that reads back as the same number.
  virtual std::string default_real_format() const = 0;

  // Whether `text` is a value of variable `index`; with `store`, also writes it. A refused
  // text leaves the variable as it was and is explained in `error`.
  virtual bool parse(std::size_t index, std::string_view text, bool store, std::string& error) = 0;
  virtual std::string format(std::size_t index, const std::string& real_format) = 0;
  virtual Family family(std::size_t index) const = 0;
  virtual Transfer read(std::size_t index) = 0;
  virtual void write(std::size_t index, const Transfer& value) = 0;

  // Parameters are set before start(); inputs between start() and ready() or between steps.
  virtual void start() = 0;
  virtual void ready() = 0;
  // Step k (1, 2, ...) of this run: one cycle of a plug-in, one communication step of an FMU.
  virtual void step(long long k) = 0;
  // The model's time at the end of step k (0: at the start), in seconds.
  virtual double time(long long k) const = 0;
  virtual void stop() = 0;
  // Whether the model asked to stop: an FMU that discarded a step and reports fmi2Terminated
  // (its last step is then not done).
  virtual bool finished() const { return false; }

  // A fault that would keep --save-state from working, found before anything runs; empty if none.
  virtual std::string why_state_cannot_be_saved() const = 0;
  // The bytes of a state file (save_state) and a state restored from one (after ready()).
  virtual std::string save_state() = 0;
  virtual void load_state(std::istream& in, const std::string& name) = 0;

  // The variable at `path`, or null.
  const ModelVariable* find(std::string_view path) const;
  std::size_t index_of(const ModelVariable& variable) const { return &variable - variables().data(); }
};

}  // namespace harrow::sim

#endif
