#!/usr/bin/env bash
# check_baseline_code.sh BINARY...
# The program runs on any x86-64 processor: AVX (VEX- or EVEX-encoded instructions, ymm, zmm
# and mask registers) may only appear in the copies of the kernels built for a level, whose
# names say so (...Avx2..., ...Avx512..., and what is defined inside them). Everything else is
# baseline code that may run unconditionally. Prints the functions that break the rule.
set -euo pipefail
fail=0
for bin in "$@"; do
  bad="$(objdump -d --no-show-raw-insn -C "$bin" | awk '
    /^[0-9a-f]+ <.*>:$/ { fn = $0; next }
    /^ +[0-9a-f]+:\t/ {
      split($0, part, "\t"); insn = part[2]
      if (insn ~ /^v[a-z]/ && insn !~ /^ver[rw] /) { if (fn !~ /Avx(2|512)/) seen[fn]++ }
      else if (insn ~ /%[yz]mm[0-9]|%k[0-7]/) { if (fn !~ /Avx(2|512)/) seen[fn]++ }
    }
    END { for (f in seen) print seen[f] " instructions in " f }')"
  if [ -n "$bad" ]; then
    echo "$bin: AVX outside the copies built for a level:"
    echo "$bad" | head -n 20
    fail=1
  fi
done
if [ "$fail" -eq 0 ]; then echo "no AVX outside the level copies in: $*"; fi
exit "$fail"
