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

bool hasRateModelVariables(const Endpoints& endpoints) {
  for (const Connection& c : kDefaultConnections) {
    for (const std::string& name : {c.from, c.to}) {
      if (name.compare(0, 6, "panel.") != 0 && endpoints.model().find(name) == nullptr)
        return false;
    }
  }
  return true;
}

std::vector<Link> resolveConnections(const Options& options, const Endpoints& endpoints,
                                     const std::vector<Endpoint>& inputColumns) {
  if (options.panel.empty()) {
    if (!options.connections.empty())
      throw Failure{"--connect needs a panel (--panel)"};
    return {};
  }
  std::vector<Connection> wanted = options.connections;
  if (wanted.empty()) {
    if (!hasRateModelVariables(endpoints))
      return {};
    wanted.assign(std::begin(kDefaultConnections), std::end(kDefaultConnections));
  }
  std::vector<Link> links;
  for (const Connection& c : wanted) {
    const std::string what = "--connect " + shortened(c.from) + "=" + shortened(c.to);
    Endpoint from;
    Endpoint to;
    try {
      from = endpoints.resolve(c.from);
      to = endpoints.resolve(c.to);
    } catch (const Failure& f) {
      throw Failure{what + ": " + f.message};
    }
    if (!endpoints.writable(to))
      throw Failure{what + ": " + endpoints.whyNotWritable(to)};
    const Family family = endpoints.family(from);
    if (family == Family::none || family != endpoints.family(to)) {
      throw Failure{what + ": cannot connect " + from.name + " (" + endpoints.typeName(from) + ") to " +
                    to.name + " (" + endpoints.typeName(to) +
                    "): only real and float, boolean and byte, enumeration and integer convert"};
    }
    for (const Link& l : links) {
      if (l.to == to)
        throw Failure{what + ": " + to.name + " is already fed by " + l.from.name};
    }
    // A column of inputs takes the place of the connection into the same variable.
    if (std::find(inputColumns.begin(), inputColumns.end(), to) == inputColumns.end())
      links.push_back(Link{from, to});
  }
  return links;
}

void copyLinks(const std::vector<Link>& links, bool fromPanel, const Endpoints& endpoints) {
  for (const Link& l : links) {
    if ((l.from.field != nullptr) == fromPanel)
      endpoints.write(l.to, endpoints.read(l.from));
  }
}

}  // namespace harrow::sim
