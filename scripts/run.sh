#!/usr/bin/env bash
# What `make run` does once everything is built. Later work gives it the panel program.
set -euo pipefail
build_dir=${1:-build/default}
echo "harrow: built in ${build_dir}:"
find "$build_dir" -maxdepth 3 -type f \( -name 'harrow*' -o -name '*.so' \) -perm -u+x 2>/dev/null \
  | grep -v CMakeFiles | sort | sed 's/^/  /'
