#!/usr/bin/env bash
# What `make run` does once everything is built: the panel program harrowPanel. With a display it
# opens the panel in a window until the window is closed; without one (or with HARROW_HEADLESS=1)
# it draws a fixed number of frames headless and writes the last one as a bitmap.
set -euo pipefail
build_dir=${1:-build/default}
panel="$build_dir/panel/harrowPanel"

if [ -n "${DISPLAY:-}" ] && [ "${HARROW_HEADLESS:-0}" != "1" ]; then
  echo "harrow: harrowPanel in a window (click the ON button, drag the knob's grip, F11: full screen)"
  exec "$panel"
fi

snapshot="$(pwd)/$build_dir/harrowPanel-snapshot.bmp"
frames=60
echo "harrow: no display, harrowPanel headless for $frames frames"
"$panel" --headless --frames "$frames" --snapshot "$snapshot"
echo "harrow: last frame written to $snapshot"
