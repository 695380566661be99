#!/usr/bin/env bash
# What `make run` does once everything is built: the display plug-in on the rate model in
# harrowSim. With a display, the panel opens in a window: switch the toggle on, turn the knob
# and watch the scale turn and the mode and warning lights follow; closing the window ends the
# run. Without a display (or with HARROW_HEADLESS set, not empty and not 0), the panel draws
# headless while a scripted sweep of joystick commands (button pressed) drives the model; the
# CSV of the run is printed and the last frame is written as a bitmap.
# Until the display plug-in is built, the panel program harrowPanel runs alone.
# It runs the plug-ins, not the FMUs: they are what a simulator loads from harrow, and the rate
# model and the panel as FMUs (build/default/fmus) give the same CSV and frames, so they would
# show nothing more; the last line says how to run the FMUs the same way.
set -euo pipefail
. "$(dirname "$0")/harrow-env.sh"
build_dir=${1:-build/default}
sim="$build_dir/tools/harrowsim/harrowSim"
model="$build_dir/models/Gyrex__Gyrex.so"
plugin="$build_dir/plugin/PNL1_harrowPanel.so"
program="$build_dir/panel/harrowPanel"
printed=joystickCmd,onButtonIsPressed,gyrex,panel.scaleAngle,mode,leftWarning,rightWarning

have_display() {
  ! harrow_headless_requested && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

sweep() {
  echo joystickCmd,onButtonIsPressed
  echo -40,true
  seq -38 2 40 | sed 's/$/,/'
}

if [ ! -f "$plugin" ]; then
  echo "harrow: the display plug-in is not built ($plugin): the panel program alone"
  if have_display; then
    echo "harrow: harrowPanel in a window (click the ON button, drag the knob's grip, F11: full screen)"
    exec "$program"
  fi
  snapshot="$(pwd)/$build_dir/harrowPanel-snapshot.bmp"
  frames=60
  echo "harrow: no display, harrowPanel headless for $frames frames"
  "$program" --headless --frames "$frames" --snapshot "$snapshot"
  echo "harrow: last frame written to $snapshot"
  exit 0
fi

if have_display; then
  echo "harrow: the panel on the rate model. Switch the toggle on and turn the knob; close the window to stop."
  exec "$sim" "$model" --panel "$plugin" --print "$printed"
fi

snapshot="$(pwd)/$build_dir/harrow-run.bmp"
echo "harrow: no display: the panel headless on the rate model, joystick command -40 .. 40, button pressed"
sweep | HARROW_HEADLESS=1 "$sim" "$model" --panel "$plugin" --inputs - --snapshot "$snapshot" \
  --print "$printed"
echo "harrow: the last frame is in $snapshot"
echo "harrow: the same with the FMUs: $sim $build_dir/fmus/Gyrex__Gyrex.fmu --panel $build_dir/fmus/harrowPanel.fmu ..."
