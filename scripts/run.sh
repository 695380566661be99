#!/usr/bin/env bash
# What `make run` does once everything is built: the display plug-in on the rate model in
# harrowSim. With a display, the panel opens in a window: switch the toggle on, turn the knob
# and watch the scale turn and the mode and warning lights follow; closing the window ends the
# run. Without a display (or with HARROW_HEADLESS=1), the panel draws headless while a scripted
# sweep of joystick commands (button pressed) drives the model; the CSV of the run is printed
# and the last frame is written as a picture.
set -euo pipefail
build_dir=${1:-build/default}
sim="$build_dir/tools/harrowsim/harrowSim"
model="$build_dir/models/Gyrex__Gyrex.so"
panel="$build_dir/plugin/PNL1_harrowPanel.so"
printed=joystickCmd,onButtonIsPressed,gyrex,panel.scaleAngle,mode,leftWarning,rightWarning

sweep() {
  echo joystickCmd,onButtonIsPressed
  echo -40,true
  seq -38 2 40 | sed 's/$/,/'
}

if [ ! -f "$panel" ]; then
  echo "harrow: the display plug-in is not built yet ($panel);"
  echo "harrow: rate model Gyrex__Gyrex alone in harrowSim, joystick command -40 .. 40, button pressed"
  sweep | "$sim" "$model" --inputs - --print "${printed/,panel.scaleAngle/}"
  exit 0
fi

if [ "${HARROW_HEADLESS:-0}" != 1 ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "harrow: the panel on the rate model. Switch the toggle on and turn the knob; close the window to stop."
  exec "$sim" "$model" --panel "$panel" --print "$printed"
fi

snapshot="$build_dir/harrow-run.bmp"
echo "harrow: no display: the panel headless on the rate model, joystick command -40 .. 40, button pressed"
sweep | HARROW_HEADLESS=1 "$sim" "$model" --panel "$panel" --inputs - --snapshot "$snapshot" \
  --print "$printed"
echo "harrow: the last frame is in $snapshot"
