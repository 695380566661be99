#!/bin/sh
# What an idle harrowPanel window costs the machine: the panel in a window on its own Xvfb, its
# inputs left alone, and the CPU time of the whole process (every thread, the GL driver's
# rasteriser threads included) over SECONDS, from /proc/PID/stat, as a share of one core.
#
#   bench/idle_cpu.sh [PROGRAM] [SECONDS]
#
# PROGRAM defaults to build/default/panel/harrowPanel, SECONDS to 10. Extra environment (for
# example HARROW_DRAW_EVERY_FRAME=1 or LP_NUM_THREADS=1) is passed on to the program.
set -eu

program=${1:-build/default/panel/harrowPanel}
seconds=${2:-10}
work=$(mktemp -d)
xvfb_pid=
panel_pid=
cleanup() {
  [ -n "$panel_pid" ] && kill "$panel_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number, told by the server itself.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
display=:$(cat "$work/display")

# The preferences file lands next to a copy of the program, not next to the build's.
cp "$program" "$work/harrowPanel"
DISPLAY=$display "$work/harrowPanel" >/dev/null &
panel_pid=$!
sleep 2  # start-up and the first frames are not idle

ticks() { awk '{ print $14 + $15 }' "/proc/$panel_pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "idle harrowPanel: %.2f %% of a core over %d s (%d ticks)\n", 100 * t / hz / s, s, t }'
