#!/usr/bin/env bash
# The documentation's picture of the panel FMU in a co-simulation with an FMU that is not harrow's: the
# tests' counter FMU (built with the tests) counts four steps of 15 degrees and its angle output
# turns the panel FMU's scale, headless; the last frame, which the panel FMU writes at
# fmi2Terminate, is converted to PNG. Both arguments are needed:
#   scripts/panel-fmu-picture.sh build/default docs/panel-fmu-counter.png
# tests/docs checks that the committed picture is still what this script draws.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR OUT.png   (for the documentation: $0 build/default docs/panel-fmu-counter.png)" >&2
  exit 2
fi
build_dir=$1
out=$2
bitmap="$(mktemp --suffix=.bmp)"
trap 'rm -f "$bitmap"' EXIT
HARROW_HEADLESS=1 "$build_dir/tools/harrowsim/harrowSim" "$build_dir/tests/tools/harrowsim/counter.fmu" \
  --panel "$build_dir/fmus/harrowPanel.fmu" --connect angle=panel.scaleAngle -s increment=15 -n 4 --fast \
  --snapshot "$bitmap" -p count,angle,panel.scaleAngle >/dev/null
mkdir -p "$(dirname "$out")"
python3 "$(dirname "$0")/bmp-to-png.py" "$bitmap" "$out"
echo "panel FMU picture written to $out"
