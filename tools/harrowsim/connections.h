#ifndef HARROW_TOOLS_HARROWSIM_CONNECTIONS_H
#define HARROW_TOOLS_HARROWSIM_CONNECTIONS_H

// The connections of a co-simulation (--connect FROM=TO, or the rate model's defaults): values
// copied every step between the model and the panel, converted within their family.

#include "endpoints.h"
#include "options.h"

#include <vector>

namespace harrow::sim {

struct Link {
  Endpoint from;
  Endpoint to;
};

// Whether the model has the rate model's variables, which the default connections join to the
// panel (the rate model as a plug-in or as an FMU).
bool has_rate_model_variables(const Endpoints& endpoints);

// Resolves and checks the connections of `options`: without --connect, the default connections
// when the model has the rate model's variables, else none. A connection into an endpoint that a
// column of inputs feeds is left out (the column takes its place). Throws Failure.
std::vector<Link> resolve_connections(const Options& options, const Endpoints& endpoints,
                                      const std::vector<Endpoint>& input_columns);

// Copies every link whose source is (or is not) a panel field.
void copy_links(const std::vector<Link>& links, bool from_panel, const Endpoints& endpoints);

}  // namespace harrow::sim

#endif
