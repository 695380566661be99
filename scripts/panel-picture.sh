#!/usr/bin/env bash
# The documentation's picture of the panel: a headless run of harrowPanel writes its last frame as a
# bitmap, which is converted to PNG. Both arguments are needed, so that the tracked picture is
# only replaced on purpose:
#   scripts/panel-picture.sh build/default docs/harrowPanel.png
# tests/docs checks that the committed picture is still what this script draws.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR OUT.png   (for the documentation: $0 build/default docs/harrowPanel.png)" >&2
  exit 2
fi
build_dir=$1
out=$2
bitmap="$(mktemp --suffix=.bmp)"
trap 'rm -f "$bitmap"' EXIT
"$build_dir/panel/harrowPanel" --headless --frames 3 --snapshot "$bitmap"
mkdir -p "$(dirname "$out")"
python3 "$(dirname "$0")/bmp-to-png.py" "$bitmap" "$out"
echo "panel picture written to $out"
