#!/usr/bin/env bash
# make lint on two small files of its own: one that breaks the naming rule in each kind of name
# (every broken name must be reported and the check must fail) and one that follows it (the
# check must pass). Usage: naming_rule_cases.sh SOURCE_ROOT WORK_DIR
set -euo pipefail
root=$1
work=$2
fixtures=$root/tests/cmake/naming
rm -rf "$work"
mkdir -p "$work"

# A compilation database of one file, as a configured build gives scripts/lint.sh.
lint_one() {
  local file=$1 database=$work/$(basename "$1" .cpp)
  mkdir -p "$database"
  printf '[{"directory": "%s", "file": "%s", "command": "clang++ -std=c++20 -c %s"}]\n' \
    "$fixtures" "$file" "$file" >"$database/compile_commands.json"
  "$root/scripts/lint.sh" "$database" "$fixtures"
}

failures=0
if report=$(lint_one "$fixtures/breaks_the_rule.cpp" 2>&1); then
  echo "FAIL: the check passed a file that breaks the rule"
  failures=$((failures + 1))
fi
for name in harrowLowerMacro BadNamespace lower_record readValue hidden red max_count \
            camelCaseFunction someParameter localCamel; do
  if ! grep -q "'$name'" <<<"$report"; then
    echo "FAIL: '$name' breaks the rule but is not reported"
    failures=$((failures + 1))
  fi
done
for name in InterfaceExport interfaceParameter kGreen Holder Colour; do
  if grep -q "'$name'" <<<"$report"; then
    echo "FAIL: '$name' is reported, but it follows the rule or is marked as an interface's name"
    failures=$((failures + 1))
  fi
done

if ! report=$(lint_one "$fixtures/follows_the_rule.cpp" 2>&1); then
  echo "FAIL: the check refused a file that follows the rule:"
  echo "$report"
  failures=$((failures + 1))
fi

[[ $failures -eq 0 ]] && echo "naming rule: every broken name reported, the clean file passed"
[[ $failures -eq 0 ]]
