# Sourced by the scripts: the environment switches with the rule of the programs and the plug-in
# (common/harrow/environment.h): on when set, not empty and not "0".
harrow_flag_on() {
  [ -n "${1:-}" ] && [ "$1" != 0 ]
}

# HARROW_HEADLESS: draw off screen even when a display can be opened.
harrow_headless_requested() {
  harrow_flag_on "${HARROW_HEADLESS:-}"
}
