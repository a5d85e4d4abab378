#!/usr/bin/env bash
# Our kernels side by side with libvips and ImageMagick, all single-threaded, on one
# deterministic 24-megapixel picture (6000 x 4000, binary PPM). Prints a table of medians
# and ratios (ours / peer; below 1 means ours is faster).
#
#   bench/peers.sh [--runs N] [--only REGEX] [--size WxH] [--build DIR] [--wall]
#
# Times are CPU seconds (user + system) of each command, which stay steady on a shared
# machine; --wall reports wall-clock seconds instead.
#
# The peer tools come from scripts/install-bench-deps.sh. Our side runs through the small
# command-line drivers bench/driver_*.cpp of a Release build with LUMEREL_BENCH=ON (default
# folder build-bench, configured and built here when a driver is missing or stale).
#
# Adding an operation: drop a file into bench/peers.d/ (any name ending in .sh; files are
# read in name order). It calls `peer_row` once per row of the table:
#
#   peer_row "gaussian blur, sigma 2" \
#     --ours   "driver_blur gauss32 2 {in} {out}" \
#     --vips   "gaussblur {in} {out} 2" \
#     --magick "{in} -blur 0x2 {out}"
#
#   --ours    a driver from bench/driver_*.cpp and its arguments. The driver reads {in},
#             writes {out} (both binary PPM; bench/ppm_io.h has the helpers) and prints a
#             line "kernel_seconds S" with the time of the kernel alone.
#   --vips    arguments to `vips` (run with VIPS_CONCURRENCY=1).
#   --magick  arguments to ImageMagick's convert (run with one thread and with memory,
#             map, area and disk limits raised above the distribution's policy).
#   Leave out a peer that has no matching operation. {in} is the test picture, {out} a
#   scratch file ending in .ppm. Rows about JPEG files use {injpg}, the test picture as a
#   JPEG of quality 95 (made once by driver_batch), and {outjpg}, a scratch file ending in
#   .jpg. Arguments are split on blanks and never go through a shell, so no quoting inside
#   them.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
runs=5
only=""
size="6000x4000"
build="$repo/build-bench"
clock=cpu

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --wall) clock=wall; shift ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "peers.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "peers.sh: --runs needs a positive number" >&2; exit 2; }
[[ "$size" =~ ^([1-9][0-9]*)x([1-9][0-9]*)$ ]] || { echo "peers.sh: --size needs WxH" >&2; exit 2; }
width="${BASH_REMATCH[1]}"
height="${BASH_REMATCH[2]}"

# ---- the rows ---------------------------------------------------------------------------
row_names=()
row_ours=()
row_vips=()
row_magick=()

peer_row() {
  local name="$1"; shift
  local ours="" vips="" magick=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --ours) ours="$2"; shift 2 ;;
      --vips) vips="$2"; shift 2 ;;
      --magick) magick="$2"; shift 2 ;;
      *) echo "peers.sh: peer_row \"$name\": unknown option $1" >&2; return 1 ;;
    esac
  done
  if [ -n "$only" ] && ! [[ "$name" =~ $only ]]; then return 0; fi
  row_names+=("$name")
  row_ours+=("$ours")
  row_vips+=("$vips")
  row_magick+=("$magick")
}

for f in "$here"/peers.d/*.sh; do
  [ -e "$f" ] || continue
  # shellcheck source=/dev/null
  source "$f"
done
if [ ${#row_names[@]} -eq 0 ]; then
  echo "peers.sh: no rows (bench/peers.d/*.sh${only:+ matching $only})" >&2
  exit 1
fi

# ---- tools ------------------------------------------------------------------------------
vips_bin="$(command -v vips || true)"
magick_bin=""
for c in magick convert-im6.q16 convert; do
  if command -v "$c" >/dev/null 2>&1; then magick_bin="$(command -v "$c")"; break; fi
done
if [ -z "$vips_bin" ] || [ -z "$magick_bin" ]; then
  echo "peers.sh: libvips tools or ImageMagick missing; run scripts/install-bench-deps.sh" >&2
fi

# Build the drivers the chosen rows use (and the picture maker). A driver that does not build
# leaves its rows without our figures; the other rows still run.
drivers=(driver_testpicture driver_batch)
for t in "${row_ours[@]}"; do
  d="${t%% *}"
  [[ "$d" =~ ^driver_[A-Za-z0-9_]+$ ]] && [ -e "$repo/bench/$d.cpp" ] && drivers+=("$d")
done
mapfile -t drivers < <(printf '%s\n' "${drivers[@]}" | sort -u)
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMEREL_TESTS=OFF \
    -DLUMEREL_BENCH=ON >/dev/null
fi
for d in "${drivers[@]}"; do
  if ! cmake --build "$build" --target "$d" -j "${JOBS:-3}" >"$build/peers-build-$d.log" 2>&1; then
    echo "peers.sh: $d does not build (see $build/peers-build-$d.log)" >&2
    rm -f "$build/bench/$d"
  fi
done
[ -x "$build/bench/driver_testpicture" ] || { echo "peers.sh: no test picture maker" >&2; exit 1; }

# ---- the test picture and scratch space -------------------------------------------------
work="$(mktemp -d "${TMPDIR:-/tmp}/lumerel-peers.XXXXXX")"
trap 'rm -rf "$work"' EXIT
input="$build/bench/peers-input-${width}x${height}.ppm"
if [ ! -s "$input" ]; then
  "$build/bench/driver_testpicture" "$input.tmp" "$width" "$height"
  mv "$input.tmp" "$input"
fi

# The JPEG form of the test picture, for the rows that read a photo file.
input_jpg="${input%.ppm}.jpg"
if [ ! -s "$input_jpg" ] && [ -x "$build/bench/driver_batch" ]; then
  "$build/bench/driver_batch" tojpeg "$input" "$input_jpg.tmp.jpg" && mv "$input_jpg.tmp.jpg" "$input_jpg"
fi

# ImageMagick's limits can only be raised through a policy of our own; the distribution's
# caps 24 megapixels into a disk cache.
mkdir -p "$work/magick"
cat > "$work/magick/policy.xml" <<'POLICY'
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="16GiB"/>
  <policy domain="resource" name="area" value="2GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
</policymap>
POLICY

# ---- running ----------------------------------------------------------------------------
# Splits an argument text on blanks into the array `words`, with {in} and {out} replaced.
split_args() {
  local text="$1" out="$2" w
  words=()
  read -r -a raw <<<"$text"
  for w in "${raw[@]}"; do
    w="${w//\{in\}/$input}"
    w="${w//\{out\}/$out}"
    w="${w//\{injpg\}/$input_jpg}"
    w="${w//\{outjpg\}/${out%.ppm}.jpg}"
    words+=("$w")
  done
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "-"; exit }
    if (NR % 2) printf "%.3f\n", v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Sets cpu_now to the CPU seconds (user + system) used so far by this shell's finished
# children. `times` must run in this shell: in a pipe or $(...) it would describe a subshell.
child_cpu() {
  times >"$work/times"
  cpu_now="$(awk 'NR == 2 {
    split($1, u, /[ms]/); split($2, s, /[ms]/)
    printf "%.6f\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$work/times")"
}

# run_tool KIND ARGS: runs one command `runs` times; sets `wall` and `cpu` (medians of the
# whole command's wall-clock and CPU seconds) and `kernel` (median of the driver's
# kernel_seconds, ours only).
run_tool() {
  local kind="$1" text="$2" i t0 t1 log
  local walls=() cpus=() kernels=()
  wall="-"; cpu="-"; kernel="-"
  [ -n "$text" ] || return 0
  local out="$work/out.ppm"
  split_args "$text" "$out"
  local cmd=()
  case "$kind" in
    ours)
      if ! [[ "${words[0]}" =~ ^driver_[A-Za-z0-9_]+$ ]] || [ ! -x "$build/bench/${words[0]}" ]; then
        echo "peers.sh: no driver ${words[0]}" >&2; wall="n/a"; return 0
      fi
      cmd=("$build/bench/${words[0]}" "${words[@]:1}") ;;
    vips)
      [ -n "$vips_bin" ] || { wall="n/a"; return 0; }
      cmd=(env VIPS_CONCURRENCY=1 "$vips_bin" "${words[@]}") ;;
    magick)
      [ -n "$magick_bin" ] || { wall="n/a"; return 0; }
      cmd=(env MAGICK_CONFIGURE_PATH="$work/magick" MAGICK_THREAD_LIMIT=1 "$magick_bin"
           -limit thread 1 -limit memory 8GiB -limit map 16GiB -limit area 2GP
           -limit disk 16GiB "${words[@]}") ;;
  esac
  log="$work/log"
  for ((i = 0; i < runs; i++)); do
    rm -f "$out" "${out%.ppm}.jpg"
    child_cpu; c0="$cpu_now"
    t0=$EPOCHREALTIME
    if ! "${cmd[@]}" >"$log" 2>&1; then
      echo "peers.sh: failed: ${cmd[*]}" >&2; sed 's/^/  /' "$log" >&2; wall="fail"; return 0
    fi
    t1=$EPOCHREALTIME
    child_cpu; c1="$cpu_now"
    if [ ! -s "$out" ] && [ ! -s "${out%.ppm}.jpg" ]; then
      echo "peers.sh: no output from: ${cmd[*]}" >&2; wall="fail"; return 0
    fi
    walls+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')")
    cpus+=("$(awk -v a="$c0" -v b="$c1" 'BEGIN { printf "%.6f", b - a }')")
    local k
    k="$(awk '$1 == "kernel_seconds" { print $2 }' "$log" | tail -n 1)"
    [ -n "$k" ] && kernels+=("$k")
  done
  wall="$(median "${walls[@]}")"
  cpu="$(median "${cpus[@]}")"
  [ ${#kernels[@]} -gt 0 ] && kernel="$(median "${kernels[@]}")"
  return 0
}

ratio() {
  if [[ "$1" =~ ^[0-9.]+$ ]] && [[ "$2" =~ ^[0-9.]+$ ]]; then
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
  else
    echo "-"
  fi
}

if [ "$clock" = cpu ]; then
  what="CPU seconds (user + system) of each whole command, medians of $runs runs; CPU time stays"
  what2="steady when other work shares the machine (load average now: $(cut -d' ' -f1-3 /proc/loadavg))."
else
  what="wall-clock seconds of each whole command, medians of $runs runs"
  what2="(load average now: $(cut -d' ' -f1-3 /proc/loadavg))."
fi
echo "Peer comparison on a ${width} x ${height} picture (binary PPM in, binary PPM out), one thread each."
echo "Times are $what"
echo "$what2"
echo "'ours' and the peers are timed as whole commands, reading and writing the file included;"
echo "'ours kernel' is the kernel alone, timed inside our driver (thread CPU time). Ratios divide"
echo "the whole-command times: ours / peer, below 1 means ours is faster."
echo "vips: $(${vips_bin:-false} --version 2>/dev/null | head -n 1 || echo missing);" \
     "ImageMagick: $(${magick_bin:-false} -version 2>/dev/null | head -n 1 | sed 's/^Version: //' || echo missing)"
echo
fmt="%-40s %9s %12s %9s %9s %10s %12s\n"
printf "$fmt" "operation" "ours" "ours kernel" "vips" "magick" "ours/vips" "ours/magick"
pick() { if [ "$clock" = cpu ] && [[ "$wall" =~ ^[0-9.]+$ ]]; then echo "$cpu"; else echo "$wall"; fi; }
for i in "${!row_names[@]}"; do
  run_tool ours "${row_ours[$i]}"; o_wall="$(pick)"; o_kernel="$kernel"
  run_tool vips "${row_vips[$i]}"; v_wall="$(pick)"
  run_tool magick "${row_magick[$i]}"; m_wall="$(pick)"
  printf "$fmt" "${row_names[$i]}" "$o_wall" "$o_kernel" "$v_wall" "$m_wall" \
    "$(ratio "$o_wall" "$v_wall")" "$(ratio "$o_wall" "$m_wall")"
done
