#!/usr/bin/env bash
# What `make serve` does once everything is built: the rate model with the display plug-in in
# harrowSim, the panel drawn headless and served to web browsers until Ctrl-C. harrowSim prints
# the page's address; open it, switch the toggle on and drag the knob's grip.
#
# HARROW_SERVE=[HOST:]PORT chooses the address (default 127.0.0.1:8080, loopback only; port 0
# picks a free one). Any other host than loopback needs a token: HARROW_SERVE_TOKEN, or a random
# one printed in the address. HARROW_SERVE_VIEW_ONLY=1 ignores the browsers' clicks.
set -euo pipefail
build_dir=${1:-build/default}
sim="$build_dir/tools/harrowsim/harrowSim"
model="$build_dir/models/Gyrex__Gyrex.so"
plugin="$build_dir/plugin/PNL1_harrowPanel.so"
address=${HARROW_SERVE:-127.0.0.1:8080}

port=${address##*:}
[ "$port" = 0 ] && port=PORT
echo "harrow: the rate model and the panel, served at $address until Ctrl-C; open the address below"
echo "harrow: from another machine: ssh -L $port:127.0.0.1:$port THIS-HOST, then open the same address there"
# The CSV goes nowhere: the page is what this run is for.
exec env HARROW_HEADLESS=1 "$sim" "$model" --panel "$plugin" --serve "$address" --output /dev/null
