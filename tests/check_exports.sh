#!/usr/bin/env bash
# Checks the built library's export and import tables against the checked-in
# export lists.
#   check_exports.sh pe  OBJDUMP Vantrel.dll exports/Vantrel.def
#   check_exports.sh elf OBJDUMP libvantrel.so.1.0.0 exports/vantrel.map
# (and the same for the stream library with its own lists).
set -euo pipefail
kind=$1 objdump=$2 library=$3 list=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
dump=$("$objdump" -p "$library")

if [ "$kind" = pe ]; then
  # Expected "ordinal name" pairs from the module definition.
  expected=$(awk '/^EXPORTS/{on=1; next} on && NF>=2 {sub("@","",$2); print $2, $1}' "$list" | sort -n)
  module=$(awk -F'\t+' '/^Name[ \t]/{print $NF; exit}' <<<"$dump" | awk '{print $NF}')
  expected_module=$(awk '/^LIBRARY/{print $2 ".dll"; exit}' "$list")
  [ "$module" = "$expected_module" ] || fail "module name in the export table is '$module'"
  base=$(awk '/^Ordinal Base/{print $NF; exit}' <<<"$dump")
  [ "$base" = 1 ] || fail "ordinal base is '$base'"
  grep -q 'Forwarder RVA' <<<"$dump" && fail "an export is forwarded"
  addresses=$(grep -c 'Export RVA' <<<"$dump" || true)
  listed=$(wc -l <<<"$expected")
  [ "$addresses" = "$listed" ] || fail "$addresses entries in the export address table, $listed listed"
  actual=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
           awk -v base="$base" '/\[ *[0-9]+\]/{gsub(/[][]/," "); print $1 + base, $2}' | sort -n)
  [ "$actual" = "$expected" ] || fail "exports differ:"$'\n'"expected:"$'\n'"$expected"$'\n'"actual:"$'\n'"$actual"

  # Imports: only the standard runtime and KERNEL32, and the runtime's own
  # malloc, free, exp, cos and sin among them (no sincos, no toolchain DLL).
  dlls=$(awk '/DLL Name:/{print tolower($3)}' <<<"$dump" | sort -u | tr '\n' ' ')
  [ "$dlls" = "kernel32.dll msvcrt.dll " ] || fail "imported DLLs are: $dlls"
  msvcrt=$(awk '/DLL Name:/{dll=tolower($3); next} dll=="msvcrt.dll" && /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/{print $3}' <<<"$dump" | sort -u)
  for fn in malloc free exp cos sin; do
    grep -qx "$fn" <<<"$msvcrt" || fail "$fn is not imported from msvcrt.dll"
  done
  grep -qx 'sincos' <<<"$msvcrt" && fail "sincos is imported"
  echo "imports from msvcrt.dll: $(tr '\n' ' ' <<<"$msvcrt")"
else
  expected=$(awk '/global:/{on=1; next} /local:/{on=0} on {gsub(/[; ]/,""); if ($0!="") print}' "$list" | sort)
  actual=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TDBRW]$/ {sub(/@.*/,"",$3); print $3}' | sort)
  [ "$actual" = "$expected" ] || fail "exported symbols differ:"$'\n'"expected: $expected"$'\n'"actual: $actual"
  needed=$(awk '/NEEDED/{print $2}' <<<"$dump" | sort | tr '\n' ' ')
  for lib in $needed; do
    case $lib in libc.so.*|libm.so.*) ;; *) fail "depends on $lib";; esac
  done
  soname=$(awk '/SONAME/{print $2}' <<<"$dump")
  expected_soname=$(basename "$library" | sed 's/\(\.so\.[0-9]*\).*/\1/')
  [ "$soname" = "$expected_soname" ] || fail "soname is '$soname', not '$expected_soname'"
  echo "needs: $needed"
fi
echo "exports:" $actual
[ $failures -eq 0 ] && echo "export and import tables as listed"
exit $failures
