#ifndef HARROW_TOOLS_HARROWSIM_FAILURE_H
#define HARROW_TOOLS_HARROWSIM_FAILURE_H

// A mistake or a fault that ends the run: its message is shown as "harrowSim: MESSAGE" and the
// run ends with `status`: 1, or 2 for a panel that cannot be served as asked (as harrowPanel
// --serve ends).

#include <string>

namespace harrow::sim {

struct Failure {
  std::string message;
  int status = 1;
};

inline constexpr int kCannotServeStatus = 2;

// The text of an errno value ("unknown error" for 0).
std::string reason_of(int error);

}  // namespace harrow::sim

#endif
