/*
 * Maps a name to a model variable or a panel field, then forwards each format, parse, read and
 * write to the model or to the panel. resolve sets one of variable and field, and every method
 * branches on which is set. Model variables are reached through their index in the model, and
 * panel fields through the record of the attached panel. So reading, writing or formatting a panel
 * field needs attach() first, while resolve and a parse without store work before it.
 */
#include "endpoints.h"

#include "value_text.h"

namespace harrow::sim {

namespace {

constexpr std::string_view kPanelPrefix = "panel.";

}  // namespace

const ModelVariable& Endpoints::variable(const std::string& path) const {
  const ModelVariable* v = model_.find(path);
  if (v == nullptr)
    throw Failure{"the model has no variable " + shortened(path) + " (see --list)"};
  return *v;
}

// The field name is checked before panel_given_, so an unknown field is reported with the list of
// fields even when no panel is given.
Endpoint Endpoints::resolve(const std::string& name) const {
  if (name.compare(0, kPanelPrefix.size(), kPanelPrefix) == 0) {
    const PanelField* field = find_panel_field(name.substr(kPanelPrefix.size()));
    if (field == nullptr) {
      std::string fields;
      for (const PanelField& f : kPanelFields)
        fields += std::string(fields.empty() ? "" : ", ") + "panel." + f.name;
      throw Failure{"the panel has no field " + shortened(name) + " (its fields: " + fields + ")"};
    }
    if (!panel_given_)
      throw Failure{shortened(name) + " is a panel field, but no panel is given (--panel)"};
    return Endpoint{name, nullptr, field};
  }
  // variable() throws for an unknown name, so a model endpoint that resolve returns always has a
  // variable.
  return Endpoint{name, &variable(name), nullptr};
}

bool Endpoints::writable(const Endpoint& e) const {
  // A panel field is writable when it is not an output; a model variable only when its role is
  // kInput.
  return e.field != nullptr ? !e.field->output : e.variable->role == Role::kInput;
}

std::string Endpoints::kind_phrase(const ModelVariable& v) {
  const std::string what = v.role == Role::kOutput      ? "an output"
                           : v.role == Role::kLocal     ? "a local"
                           : v.role == Role::kParameter ? "a parameter"
                                                        : "not an input";
  // An element is described through its container, for example "an element of an output".
  return v.element ? "an element of " + what : what;
}

std::string Endpoints::why_not_writable(const Endpoint& e) const {
  if (e.field != nullptr)
    return e.name + " is an output of the panel; only its inputs can be written";
  if (e.variable->role == Role::kParameter)
    return e.name + " is a parameter of the model, set once before the start with --set";
  return e.name + " is " + kind_phrase(*e.variable) +
         " of the model, which every cycle overwrites; only inputs can be written";
}

std::string Endpoints::format(const Endpoint& e, const std::string& real_format) const {
  if (e.variable != nullptr)
    return model_.format(index(e), real_format);
  return format_panel_field(panel_->record(), *e.field, real_format);
}

void Endpoints::parse(const Endpoint& e, const std::string& text, const std::string& where,
                      bool store) const {
  if (e.variable != nullptr) {
    std::string error;
    if (!model_.parse(index(e), text, store, error))
      throw Failure{where + ": " + error};
    return;
  }
  // A check (before the panel is open, too) parses into a scratch record.
  ControlPanelIo scratch{};
  // Without store the value goes into a zeroed scratch ControlPanelIo, so panel_ may still be null
  // here.
  unsigned char* record = store ? panel_->record() : reinterpret_cast<unsigned char*>(&scratch);
  if (!parse_panel_field(record, *e.field, text)) {
    throw Failure{where + ": \"" + shortened(trimmed(text)) + "\" is not a value of " + e.name + " (" +
                  panel_type_name(e.field->type) + ")"};
  }
}

Family Endpoints::family(const Endpoint& e) const {
  return e.field != nullptr ? family_of(*e.field) : model_.family(index(e));
}

std::string Endpoints::type_name(const Endpoint& e) const {
  if (e.field != nullptr)
    return panel_type_name(e.field->type);
  const std::string& type = e.variable->type;
  const Family f = family(e);
  // An integer-family variable whose signature is not "I" is reported as an enumeration, such as
  // an FMU's E|... signature.
  if (f == Family::kInteger && type != "I")
    return "enumeration";
  // A type without a family shows its raw signature, for example "type S".
  if (f == Family::kNone)
    return "type " + shortened(type);
  return family_name(f);
}

Transfer Endpoints::read(const Endpoint& e) const {
  return e.field != nullptr ? read_panel_field(panel_->record(), *e.field) : model_.read(index(e));
}

void Endpoints::write(const Endpoint& e, const Transfer& value) const {
  if (e.field != nullptr)
    write_panel_field(panel_->record(), *e.field, value);
  else
    model_.write(index(e), value);
}

}  // namespace harrow::sim
