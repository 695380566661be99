/*
 * Turns the wanted connections, from --connect or from the rate model's defaults, into resolved
 * Links between model variables and panel fields, and copies values along them.
 * resolve_connections resolves both ends through Endpoints and checks each link: the target must
 * be writable, both ends must share a family, and no target may be fed twice. It leaves out a link
 * whose target a column of inputs already feeds. copy_links takes a from_panel flag, so the links
 * out of the panel and those into it are copied by separate calls.
 */
#include "connections.h"

#include "value_text.h"

#include <algorithm>
#include <iterator>

namespace harrow::sim {

namespace {

// The connections of the panel to the rate model when none are given.
const Connection kDefaultConnections[] = {
    {"panel.knobValue", "joystickCmd"},   {"panel.toggleState", "onButtonIsPressed"},
    {"gyrex", "panel.scaleAngle"},        {"mode", "panel.mode"},
    {"leftWarning", "panel.leftWarning"}, {"rightWarning", "panel.rightWarning"},
};

}  // namespace

// Only the names without the panel. prefix must exist in the model, because panel fields are
// resolved elsewhere. One missing variable turns off all the defaults.
bool has_rate_model_variables(const Endpoints& endpoints) {
  for (const Connection& c : kDefaultConnections) {
    for (const std::string& name : {c.from, c.to}) {
      // compare(0, 6, "panel.") is a prefix test. For "gyrex" it is nonzero, so gyrex must be
      // found in the model; "panel.mode" skips the lookup.
      if (name.compare(0, 6, "panel.") != 0 && endpoints.model().find(name) == nullptr)
        return false;
    }
  }
  return true;
}

std::vector<Link> resolve_connections(const Options& options, const Endpoints& endpoints,
                                      const std::vector<Endpoint>& input_columns) {
  // With no panel there is nothing to connect to. Then an explicit --connect is a mistake, while
  // the defaults are quietly skipped.
  if (options.panel.empty()) {
    if (!options.connections.empty())
      throw Failure{"--connect needs a panel (--panel)"};
    return {};
  }
  std::vector<Connection> wanted = options.connections;
  if (wanted.empty()) {
    if (!has_rate_model_variables(endpoints))
      return {};
    wanted.assign(std::begin(kDefaultConnections), std::end(kDefaultConnections));
  }
  std::vector<Link> links;
  for (const Connection& c : wanted) {
    const std::string what = "--connect " + shortened(c.from) + "=" + shortened(c.to);
    Endpoint from;
    Endpoint to;
    // A resolve failure is thrown again with the connection's text in front, so the message names
    // which --connect went wrong.
    try {
      from = endpoints.resolve(c.from);
      to = endpoints.resolve(c.to);
    } catch (const Failure& f) {
      throw Failure{what + ": " + f.message};
    }
    if (!endpoints.writable(to))
      throw Failure{what + ": " + endpoints.why_not_writable(to)};
    const Family family = endpoints.family(from);
    // kNone, such as a string, never connects, not even to another kNone endpoint.
    if (family == Family::kNone || family != endpoints.family(to)) {
      throw Failure{what + ": cannot connect " + from.name + " (" + endpoints.type_name(from) + ") to " +
                    to.name + " (" + endpoints.type_name(to) +
                    "): only real and float, boolean and byte, enumeration and integer convert"};
    }
    // Duplicates are found through Endpoint::operator==, which compares the variable and field
    // pointers, not the names.
    for (const Link& l : links) {
      if (l.to == to)
        throw Failure{what + ": " + to.name + " is already fed by " + l.from.name};
    }
    // A column of inputs takes the place of the connection into the same variable.
    if (std::find(input_columns.begin(), input_columns.end(), to) == input_columns.end())
      links.push_back(Link{from, to});
  }
  return links;
}

void copy_links(const std::vector<Link>& links, bool from_panel, const Endpoints& endpoints) {
  for (const Link& l : links) {
    // A link starts at the panel exactly when from.field is set. For example, panel.knobValue to
    // joystickCmd is copied by the call with from_panel true, and gyrex to panel.scaleAngle by the
    // call with false.
    if ((l.from.field != nullptr) == from_panel)
      endpoints.write(l.to, endpoints.read(l.from));
  }
}

}  // namespace harrow::sim
