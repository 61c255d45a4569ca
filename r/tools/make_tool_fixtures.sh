#!/bin/sh
# Writes the outputs of the vantrel tool on the shipped example file, which
# the package's tests hold its bits to: one file per function and setting,
# named after the function and its parameter values in table order, holding
# the tool's result columns (header and rows) as the tool writes them.
#
#   r/tools/make_tool_fixtures.sh TOOL [DIRECTORY]
#
# Every function of the table at its defaults, and the settings below beside
# them (values in table order), so that a parameter passed in the wrong
# place changes a result. Gaps in the file are carried forward.
set -eu
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
out=${2:-$here/../tests/testthat/fixtures/tool}
prices=$here/../../examples/data/prices.csv
extra="highpass 20
super_smoother 25
griffiths_predictor 18 40 20 3
dominant_cycle 6 60 12"

mkdir -p "$out"
rm -f "$out"/*.csv
# The table through the tool itself: each function's name and its
# parameters with their defaults.
cases=$("$tool" list --json | python3 -c '
import json, sys
for f in json.load(sys.stdin)["functions"]:
    print(" ".join([f["name"]] + [str(p["default_value"]) for p in f["parameters"]]))
')
columns=$(head -1 "$prices" | awk -F, '{ print NF }')
printf '%s\n%s\n' "$cases" "$extra" | while read -r name values; do
  [ -n "$name" ] || continue
  set -- $values
  options=$("$tool" list --json | python3 -c '
import json, sys
name, values = sys.argv[1], sys.argv[2:]
f = next(f for f in json.load(sys.stdin)["functions"] if f["name"] == name)
print(" ".join("%s=%s" % (p["option"], v) for p, v in zip(f["parameters"], values)))
' "$name" "$@")
  file=$out/$(echo "$name $values" | sed 's/ *$//; s/ /_/g').csv
  subcommand=$(echo "$name" | tr _ -)
  # shellcheck disable=SC2086
  "$tool" "$subcommand" $options --missing previous "$prices" | cut -d, -f$((columns + 1))- >"$file"
done
ls "$out"
