#!/usr/bin/env bash
# check_exports.sh LIBRARY CONSUMER
# The library exports exactly adjust_sh and blur32 and carries a SONAME; a program linked
# against it needs it by that SONAME, finds it beside itself ($ORIGIN) and binds every symbol
# at start.
set -euo pipefail
lib="$1"
consumer="$2"
fail=0

exports="$(nm -D --defined-only --format=posix "$lib" | awk '{ print $1 }' | sed 's/@.*//' | sort | tr '\n' ' ')"
if [ "$exports" != "adjust_sh blur32 " ]; then
  echo "exports are [$exports], expected [adjust_sh blur32 ]"; fail=1
fi

soname="$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
if ! [[ "$soname" =~ ^libpixlode\.so\.[0-9]+$ ]]; then
  echo "SONAME is [$soname]"; fail=1
fi

dyn="$(readelf -d "$consumer")"
grep -q "(NEEDED).*\[$soname\]" <<<"$dyn" || { echo "consumer does not need $soname"; fail=1; }
grep -Eq '\((RUNPATH|RPATH)\).*\$ORIGIN' <<<"$dyn" || { echo "consumer has no \$ORIGIN search path"; fail=1; }
grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dyn" || { echo "consumer is not bound at start"; fail=1; }

if [ "$fail" -eq 0 ]; then echo "exports: $exports; SONAME $soname; consumer binds at start through \$ORIGIN"; fi
exit "$fail"
