#!/usr/bin/env bash
# The naming check of the tree (.clang-tidy): clang-tidy's readability-identifier-naming over
# every source file of a configured build, each file once (the two flavours of a file share
# their names), each finding once (a header's finding comes from every file that includes it).
# Usage: scripts/lint.sh [BUILD_DIR [FOLDER...]]   (default build/default, which must be built;
# FOLDERs, relative to the tree, limit the check to their source files)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
shift || true
database=$build/compile_commands.json
if [[ ! -f $database ]]; then
  echo "lint: $database not found: configure first (cmake --preset default)" >&2
  exit 2
fi

# Generated sources (under the build folder) are not ours to name.
mapfile -t files < <(python3 -c '
import json, os, sys
folders = [os.path.abspath(f) + "/" for f in sys.argv[2:]]
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = entry["file"]
    if "/build/" in path or path in seen:
        continue
    if folders and not any(path.startswith(f) for f in folders):
        continue
    seen.add(path)
    print(path)
' "$database" "$@")
if [[ ${#files[@]} -eq 0 ]]; then
  echo "lint: no source files of $build under ${*:-the tree}" >&2
  exit 2
fi

findings=$(mktemp)
trap 'rm -f "$findings"' EXIT
start=$SECONDS
printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option 2>/dev/null |
  grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' | sed "s|^$PWD/||" | sort -u >"$findings" || true

count=$(wc -l <"$findings")
cat "$findings"
echo "lint: ${#files[@]} files, $count names that break the naming rule, $((SECONDS - start)) s" >&2
[[ $count -eq 0 ]]
