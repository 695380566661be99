#ifndef HARROW_TOOLS_HARROWSIM_ENDPOINTS_H
#define HARROW_TOOLS_HARROWSIM_ENDPOINTS_H

// What a column, a printed name or a connection names: a variable of the model or, as
// "panel.NAME", a field of the panel (the display plug-in's record or the panel FMU's variable
// of that name). Values are read and written through the model interface or the panel
// interface alike.

#include "model.h"
#include "panel.h"

#include <string>

namespace harrow::sim {

struct Endpoint {
  std::string name;
  const ModelVariable* variable = nullptr;
  const PanelField* field = nullptr;

  bool operator==(const Endpoint& o) const { return variable == o.variable && field == o.field; }
};

class Endpoints {
 public:
  // `panel_given`: a panel takes part in the run (its fields can be named before it is open).
  Endpoints(Model& model, bool panel_given) : model_(model), panel_given_(panel_given) {}

  // Once the panel is open, its fields can be read and written.
  void attach(Panel* panel) { panel_ = panel; }
  Model& model() { return model_; }
  const Model& model() const { return model_; }

  // The endpoint named `name`; throws Failure naming what exists when nothing has that name.
  Endpoint resolve(const std::string& name) const;
  const ModelVariable& variable(const std::string& path) const;

  // Whether every step may write it (a model input, a panel input).
  bool writable(const Endpoint& e) const;
  std::string why_not_writable(const Endpoint& e) const;
  // "an output", "a local", "an element of an output", "a parameter"...
  static std::string kind_phrase(const ModelVariable& v);

  std::string format(const Endpoint& e, const std::string& real_format) const;
  // Checks `text` as a value of `e` (throws Failure prefixed with `where`); with `store`,
  // also writes it.
  void parse(const Endpoint& e, const std::string& text, const std::string& where, bool store) const;

  Family family(const Endpoint& e) const;
  // Its type as a connection message names it.
  std::string type_name(const Endpoint& e) const;
  Transfer read(const Endpoint& e) const;
  void write(const Endpoint& e, const Transfer& value) const;

 private:
  std::size_t index(const Endpoint& e) const { return model_.index_of(*e.variable); }

  Model& model_;
  bool panel_given_;
  Panel* panel_ = nullptr;
};

}  // namespace harrow::sim

#endif
