#!/usr/bin/env bash
# Checks the built machine code of every library given for the instructions
# that the floating-point flags promise are absent: no fused multiply-add
# anywhere (FMA3 and FMA4 forms, any width), and in 32-bit x86 code no x87
# arithmetic (the SSE2 rule). x87 loads and stores stay allowed: a 32-bit
# function returns its double in st(0), so fld and fstp of a return value are
# how the calling convention works, not arithmetic. In 64-bit Windows code no
# aligned move of a 32- or 64-byte vector to or from the stack: GCC cannot
# realign the stack there and would take a 16-byte aligned slot for a
# 32-byte aligned one, which faults.
#   check_code.sh OBJDUMP LIBRARY...
set -euo pipefail
objdump=$1
shift
[ $# -gt 0 ] || { echo "FAIL: no library to check"; exit 1; }
failures=0
for library in "$@"; do
  [ -f "$library" ] || { echo "FAIL: $library was not built"; failures=$((failures + 1)); continue; }
  format=$("$objdump" -f "$library" | sed -n 's/.*file format \(.*\)/\1/p' | head -1)
  case $format in
    elf32-i386|pei-i386|pe-i386) x87=1 ;;
    *) x87=0 ;;
  esac
  case $format in
    pei-x86-64|pe-x86-64) win64=1 ;;
    *) win64=0 ;;
  esac
  # Intel syntax: mnemonics without AT&T operand-size suffixes. Each line of
  # the listing is "address:<tab>instruction"; a "<symbol>:" line names the
  # function that the instructions below it belong to.
  report=$("$objdump" -d --no-show-raw-insn -M intel "$library" | awk -v x87="$x87" -v win64="$win64" '
    /^[0-9a-f]+ <.*>:$/ { symbol = $2; gsub(/[<>:]/, "", symbol); next }
    /^ *[0-9a-f]+:\t/ {
      line = $0
      sub(/^ *[0-9a-f]+:\t/, "", line)
      n = split(line, word, /[ \t]+/)
      i = 1
      while (i < n && word[i] ~ /^(rep|repz|repnz|repe|repne|lock|data16|addr32|notrack|bnd|cs|ds|es|fs|gs|ss)$/) i++
      m = word[i]
      if (m == "") next
      ++instructions
      if (m ~ /^vfn?m(add|sub)/) { ++fma; if (shown++ < 20) print "FMA " symbol " " line }
      else if (win64 && m ~ /^vmov(ap[sd]|dqa(32|64)?)$/ && line ~ /[yz]mm/ && line ~ /\[r[sb]p/) {
        ++stack_vectors; if (shown++ < 20) print "aligned stack vector " symbol " " line
      }
      else if (x87 && m ~ /^(f(add|sub|subr|mul|div|divr)p?|fi(add|sub|subr|mul|div|divr)|fsqrt|fsin|fcos|fsincos|fptan|fpatan|fyl2x|fyl2xp1|f2xm1|fprem1?|fscale|frndint|fxtract)$/) {
        ++x87_arithmetic; if (shown++ < 20) print "x87 " symbol " " line
      }
    }
    END { printf "COUNTS %d %d %d %d\n", instructions, fma, x87_arithmetic, stack_vectors }')
  read -r _ instructions fma x87_found stack_found < <(grep '^COUNTS' <<<"$report")
  grep -v '^COUNTS' <<<"$report" || true
  rules="no fused multiply-add"
  [ "$x87" = 1 ] && rules="$rules, no x87 arithmetic"
  [ "$win64" = 1 ] && rules="$rules, no aligned wide vector on the stack"
  if [ "$instructions" -eq 0 ]; then
    echo "FAIL: $(basename "$library") ($format): no instructions disassembled"
    failures=$((failures + 1))
  elif [ "$fma" -ne 0 ] || [ "$x87_found" -ne 0 ] || [ "$stack_found" -ne 0 ]; then
    echo "FAIL: $(basename "$library") ($format): $fma fused multiply-adds, $x87_found x87 arithmetic instructions, $stack_found aligned wide vector stack moves in $instructions"
    failures=$((failures + 1))
  else
    echo "ok: $(basename "$library") ($format): $instructions instructions, $rules"
  fi
done
exit $failures
