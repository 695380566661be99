#include "vgl/errors.h"
#include "state/statemachine.h"

extern "C" void vexSetError(std::int32_t code, std::int32_t value) {
  if (glob_pr_vglStatemachine == nullptr) {
    return;  // no context yet: there is nowhere to record it
  }
  vgl_error_state& errors = vgl_state().errors;
  if (errors.count < errors.entries.size()) {
    errors.entries[errors.count] = {code, value};
    ++errors.count;
  } else {
    errors.overflow = 1;
  }
}
