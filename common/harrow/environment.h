#ifndef HARROW_ENVIRONMENT_H
#define HARROW_ENVIRONMENT_H

// Switches read from the environment, one rule for every program and library of harrow (and
// for scripts/run.sh): a switch is on when the variable is set, not empty and not "0". So
// HARROW_HEADLESS=1, =yes or =true turn it on; unset, empty or 0 leave it off.

#include <cstdlib>
#include <string_view>

namespace harrow {

inline bool flag_value_on(const char* value) {
  return value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
}

inline bool environment_flag(const char* name) { return flag_value_on(std::getenv(name)); }

// HARROW_HEADLESS: draw off screen (EGL) even when a display can be opened.
inline bool headless_requested() { return environment_flag("HARROW_HEADLESS"); }

}  // namespace harrow

#endif
