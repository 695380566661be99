#!/usr/bin/env bash
# What `make run` does once everything is built. Until the panel program takes over, it runs
# the rate model in harrowSim over a sweep of joystick commands with the button pressed.
set -euo pipefail
build_dir=${1:-build/default}
sim="$build_dir/tools/harrowsim/harrowSim"
model="$build_dir/models/Gyrex__Gyrex.so"

echo "harrow: rate model Gyrex__Gyrex in harrowSim, joystick command -40 .. 40, button pressed"
{ echo joystickCmd; seq -40 40; } |
  "$sim" "$model" --set onButtonIsPressed=true --inputs - \
    --print joystickCmd,gyrex,mode,leftWarning,rightWarning
