#!/usr/bin/env bash
# The documentation's picture of the co-simulation: the headless example of docs/harrowSim.md (the rate model
# and the display plug-in in harrowSim over a sweep of joystick commands -40 to 40, button
# pressed), whose last frame is converted to PNG. Both arguments are needed:
#   scripts/co-simulation-picture.sh build/default docs/co-simulation.png
# tests/docs checks that the committed picture is still what this script draws.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR OUT.png   (for the documentation: $0 build/default docs/co-simulation.png)" >&2
  exit 2
fi
build_dir=$1
out=$2
bitmap="$(mktemp --suffix=.bmp)"
trap 'rm -f "$bitmap"' EXIT
{ echo joystickCmd,onButtonIsPressed; echo -40,true; seq -38 2 40 | sed 's/$/,/'; } |
  HARROW_HEADLESS=1 "$build_dir/tools/harrowsim/harrowSim" "$build_dir/models/Gyrex__Gyrex.so" \
    --panel "$build_dir/plugin/PNL1_harrowPanel.so" -i - --snapshot "$bitmap" \
    -p joystickCmd,gyrex,panel.scaleAngle,mode >/dev/null
mkdir -p "$(dirname "$out")"
python3 "$(dirname "$0")/bmp-to-png.py" "$bitmap" "$out"
echo "co-simulation picture written to $out"
