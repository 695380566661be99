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

// Resolves and checks the connections of `options`; a connection into an endpoint that a
// column of inputs feeds is left out (the column takes its place). Throws Failure.
std::vector<Link> resolveConnections(const Options& options, const Endpoints& endpoints,
                                     const std::vector<Endpoint>& inputColumns);

// Copies every link whose source is (or is not) a panel field.
void copyLinks(const std::vector<Link>& links, bool fromPanel, const Endpoints& endpoints);

}  // namespace harrow::sim

#endif
