#!/usr/bin/env bash
# Our operations side by side with libvips and ImageMagick on one deterministic
# 24-megapixel picture (6000 x 4000), in two modes, both printed:
#
#   one core   ours single-threaded (LUMEREL_THREADS=1), vips VIPS_CONCURRENCY=1, ImageMagick
#              -limit thread 1; CPU seconds (user + system) of each whole command
#   all cores  ours on every processor, the peers at their default threads; wall seconds
#
#   bench/peers.sh [--runs N] [--only REGEX] [--size WxH] [--build DIR] [--mode one|all|both]
#                  [--doc FILE]
#
# Fairness: for every row and peer, our command and the peer's run once each as a warm-up,
# then N times in interleaved pairs (ours, peer, ours, peer ...), and the figure is the median
# of the per-pair ratios ours / peer (below 1: ours is faster), so a drift in the machine's
# speed during the run touches both sides of a pair alike. "vs faster" is the ratio to the
# faster peer of the row (by median time). Rows are "matched" (the same work on both sides,
# outputs alike to rounding) or "indicative" (different algorithms for the same purpose).
# --doc FILE also writes the tables (machine, its vector instruction sets and the level our
# kernels ran at, load, both modes, the memory figure) as Markdown: `bench/peers.sh --doc
# docs/PERFORMANCE.md` regenerates that page. LUMEREL_ISA=baseline|avx2 in the environment
# runs our side at a lower level (the peers choose their own).
#
# The peer tools come from scripts/install-bench-deps.sh. Our side runs through the small
# command-line drivers bench/driver_*.cpp of a Release build with LUMEREL_BENCH=ON (default
# folder build-bench, configured and built here when a driver is missing or stale).
#
# Adding an operation: drop a file into bench/peers.d/ (any name ending in .sh; files are
# read in name order). It calls `peer_row` once per row of the table, with a comment above
# saying what is compared and how far the outputs differ:
#
#   peer_row "gaussian blur, sigma 2" \
#     --ours   "driver_blur gauss32 2 {in} {out}" \
#     --vips   "gaussblur {in} {out} 2 --min-ampl 0.00493" \
#     --magick "{in} -blur 6x2 {out}"
#
#   --ours    a driver from bench/driver_*.cpp and its arguments; it prints a line
#             "kernel_seconds S" (the operation alone), shown as "kernel".
#   --vips    arguments to `vips`; --magick arguments to ImageMagick's convert (run with
#             memory, map, area and disk limits raised above the distribution's policy).
#   --kind    matched (default) or indicative.
#   --ext     extension of the scratch output {out} (default ppm).
#   Placeholders: {in} the test picture (binary PPM), {injpg} the same picture as a JPEG of
#   quality 90 written by our encoder, {out} a scratch output, {work} the scratch folder.
#   `peer_file NAME TEXT` writes a small file (a convolution mask) into {work} first.
#   Arguments are split on blanks and never go through a shell, so no quoting inside them.
#   Leave out a peer that has no matching operation.
#
# The memory figures: bench/driver_memory opens {injpg} through the main window's own code
# (offscreen), makes seven history steps (quarter turns; then, in a second process, steps
# through the tone dialogs and side panels) and prints its peak resident size.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
runs=5
only=""
size="6000x4000"
build="$repo/build-bench"
modes="both"
doc=""

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --mode) modes="$2"; shift 2 ;;
    --doc) doc="$2"; shift 2 ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "peers.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "peers.sh: --runs needs a positive number" >&2; exit 2; }
[[ "$size" =~ ^([1-9][0-9]*)x([1-9][0-9]*)$ ]] || { echo "peers.sh: --size needs WxH" >&2; exit 2; }
width="${BASH_REMATCH[1]}"
height="${BASH_REMATCH[2]}"
case "$modes" in
  one) mode_list=(one) ;;
  all) mode_list=(all) ;;
  both) mode_list=(one all) ;;
  *) echo "peers.sh: --mode is one, all or both" >&2; exit 2 ;;
esac
if [ -n "$doc" ]; then
  case "$doc" in /*) ;; *) doc="$PWD/$doc" ;; esac
fi

# ---- the rows ---------------------------------------------------------------------------
row_names=()
row_ours=()
row_vips=()
row_magick=()
row_kind=()
row_ext=()
file_names=()
file_texts=()

peer_row() {
  local name="$1"; shift
  local ours="" vips="" magick="" kind="matched" ext="ppm"
  while [ $# -gt 0 ]; do
    case "$1" in
      --ours) ours="$2"; shift 2 ;;
      --vips) vips="$2"; shift 2 ;;
      --magick) magick="$2"; shift 2 ;;
      --kind) kind="$2"; shift 2 ;;
      --ext) ext="$2"; shift 2 ;;
      *) echo "peers.sh: peer_row \"$name\": unknown option $1" >&2; return 1 ;;
    esac
  done
  case "$kind" in matched|indicative) ;; *) echo "peers.sh: peer_row \"$name\": kind $kind" >&2; return 1 ;; esac
  if [ -n "$only" ] && ! [[ "$name" =~ $only ]]; then return 0; fi
  row_names+=("$name")
  row_ours+=("$ours")
  row_vips+=("$vips")
  row_magick+=("$magick")
  row_kind+=("$kind")
  row_ext+=("$ext")
}

peer_file() {
  file_names+=("$1")
  file_texts+=("$2")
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

# Build the drivers the chosen rows use (and the picture makers). A driver that does not
# build leaves its rows without our figures; the other rows still run.
drivers=(driver_testpicture driver_io driver_memory)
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

# ---- the test pictures and scratch space ------------------------------------------------
work="$(mktemp -d "${TMPDIR:-/tmp}/lumerel-peers.XXXXXX")"
trap 'rm -rf "$work"' EXIT
input="$build/bench/peers-input-${width}x${height}.ppm"
if [ ! -s "$input" ]; then
  "$build/bench/driver_testpicture" "$input.tmp" "$width" "$height"
  mv "$input.tmp" "$input"
fi
input_jpg="$build/bench/peers-input-${width}x${height}.jpg"
if [ -x "$build/bench/driver_io" ] && { [ ! -s "$input_jpg" ] || [ "$input" -nt "$input_jpg" ]; }; then
  "$build/bench/driver_io" tojpeg 90 "$input" "$input_jpg.tmp" >/dev/null
  mv "$input_jpg.tmp" "$input_jpg"
fi
for i in "${!file_names[@]}"; do
  printf '%s\n' "${file_texts[$i]}" >"$work/${file_names[$i]}"
done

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
# Splits an argument text on blanks into the array `words`, placeholders replaced.
split_args() {
  local text="$1" out="$2" w
  words=()
  read -r -a raw <<<"$text"
  for w in "${raw[@]}"; do
    w="${w//\{injpg\}/$input_jpg}"
    w="${w//\{in\}/$input}"
    w="${w//\{out\}/$out}"
    w="${w//\{work\}/$work}"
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

# make_cmd KIND TEXT MODE EXT: sets the array `cmd` (empty when the tool is missing).
make_cmd() {
  local kind="$1" text="$2" mode="$3" ext="$4"
  cmd=()
  split_args "$text" "$work/out.$ext"
  case "$kind" in
    ours)
      [[ "${words[0]}" =~ ^driver_[A-Za-z0-9_]+$ ]] && [ -x "$build/bench/${words[0]}" ] || return 0
      if [ "$mode" = one ]; then cmd=(env LUMEREL_THREADS=1); else cmd=(env -u LUMEREL_THREADS); fi
      cmd+=("$build/bench/${words[0]}" "${words[@]:1}") ;;
    vips)
      [ -n "$vips_bin" ] || return 0
      if [ "$mode" = one ]; then cmd=(env VIPS_CONCURRENCY=1); else cmd=(env -u VIPS_CONCURRENCY); fi
      cmd+=("$vips_bin" "${words[@]}") ;;
    magick)
      [ -n "$magick_bin" ] || return 0
      cmd=(env MAGICK_CONFIGURE_PATH="$work/magick")
      [ "$mode" = one ] && cmd+=(MAGICK_THREAD_LIMIT=1)
      cmd+=("$magick_bin")
      [ "$mode" = one ] && cmd+=(-limit thread 1)
      cmd+=(-limit memory 8GiB -limit map 16GiB -limit area 2GP -limit disk 16GiB "${words[@]}") ;;
  esac
  return 0
}

# run_once MODE EXT CMD...: runs a command once; sets `took` (CPU seconds in mode one, wall
# seconds in mode all) and `kernel` (the driver's kernel_seconds, or empty). Returns 1 when
# the command fails or writes nothing.
run_once() {
  local mode="$1" ext="$2"; shift 2
  local out="$work/out.$ext" log="$work/log" t0 t1 c0 c1
  rm -f "$out"
  child_cpu; c0="$cpu_now"
  t0=$EPOCHREALTIME
  if ! "$@" >"$log" 2>&1; then
    echo "peers.sh: failed: $*" >&2; sed 's/^/  /' "$log" >&2; return 1
  fi
  t1=$EPOCHREALTIME
  child_cpu; c1="$cpu_now"
  if [ ! -s "$out" ]; then echo "peers.sh: no output from: $*" >&2; return 1; fi
  if [ "$mode" = one ]; then took="$(awk -v a="$c0" -v b="$c1" 'BEGIN { printf "%.6f", b - a }')"
  else took="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')"; fi
  kernel="$(awk '$1 == "kernel_seconds" { print $2 }' "$log" | tail -n 1)"
  return 0
}

ratio() {
  if [[ "$1" =~ ^[0-9.]+$ ]] && [[ "$2" =~ ^[0-9.]+$ ]]; then
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
  else
    echo "-"
  fi
}

# measure_row I MODE: sets r_ours, r_kernel, r_vips, r_magick (median seconds), q_vips,
# q_magick (median per-pair ratios) and q_best (ratio to the faster peer).
measure_row() {
  local i="$1" mode="$2" ext="${row_ext[$1]}" peer
  local ours_t=() kern=() ocmd=()
  r_ours="-"; r_kernel="-"; r_vips="-"; r_magick="-"; q_vips="-"; q_magick="-"; q_best="-"
  make_cmd ours "${row_ours[$i]}" "$mode" "$ext"; ocmd=("${cmd[@]}")
  if [ ${#ocmd[@]} -eq 0 ]; then return 0; fi
  local any_peer=0
  for peer in vips magick; do
    local text
    if [ "$peer" = vips ]; then text="${row_vips[$i]}"; else text="${row_magick[$i]}"; fi
    [ -n "$text" ] || continue
    make_cmd "$peer" "$text" "$mode" "$ext"
    [ ${#cmd[@]} -gt 0 ] || continue
    any_peer=1
    local pcmd=("${cmd[@]}") peer_t=() ratios=() k o p ok=1
    run_once "$mode" "$ext" "${ocmd[@]}" && run_once "$mode" "$ext" "${pcmd[@]}" || ok=0  # warm-up
    for ((k = 0; k < runs && ok; k++)); do
      run_once "$mode" "$ext" "${ocmd[@]}" || { ok=0; break; }
      o="$took"; ours_t+=("$o"); [ -n "$kernel" ] && kern+=("$kernel")
      run_once "$mode" "$ext" "${pcmd[@]}" || { ok=0; break; }
      p="$took"; peer_t+=("$p")
      ratios+=("$(awk -v a="$o" -v b="$p" 'BEGIN { if (b > 0) printf "%.6f", a / b; else print 0 }')")
    done
    if [ "$ok" = 1 ]; then
      if [ "$peer" = vips ]; then r_vips="$(median "${peer_t[@]}")"; q_vips="$(median "${ratios[@]}")"
      else r_magick="$(median "${peer_t[@]}")"; q_magick="$(median "${ratios[@]}")"; fi
    else
      if [ "$peer" = vips ]; then r_vips="fail"; else r_magick="fail"; fi
    fi
  done
  if [ "$any_peer" = 0 ]; then  # ours alone: a warm-up and `runs` runs
    local k
    run_once "$mode" "$ext" "${ocmd[@]}" || { r_ours="fail"; return 0; }
    for ((k = 0; k < runs; k++)); do
      run_once "$mode" "$ext" "${ocmd[@]}" || { r_ours="fail"; return 0; }
      ours_t+=("$took"); [ -n "$kernel" ] && kern+=("$kernel")
    done
  fi
  [ ${#ours_t[@]} -gt 0 ] && r_ours="$(median "${ours_t[@]}")"
  [ ${#kern[@]} -gt 0 ] && r_kernel="$(median "${kern[@]}")"
  # The faster peer by median time; its per-pair ratio is the row's figure.
  if [[ "$r_vips" =~ ^[0-9.]+$ ]] && { ! [[ "$r_magick" =~ ^[0-9.]+$ ]] ||
       awk -v a="$r_vips" -v b="$r_magick" 'BEGIN { exit !(a <= b) }'; }; then
    q_best="$q_vips"
  elif [[ "$r_magick" =~ ^[0-9.]+$ ]]; then
    q_best="$q_magick"
  fi
  return 0
}

fmt2() { if [[ "$1" =~ ^[0-9.]+$ ]]; then printf "%.2f" "$1"; else printf "%s" "$1"; fi; }

machine="$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) processors"
# The processor's vector instruction sets (the flags the kernels' levels need, and what else
# of AVX the processor has) and the level our kernels ran at (LUMEREL_ISA lowers it).
simd_flags="$(awk -F': *' '/^flags/ { print $2; exit }' /proc/cpuinfo | tr ' ' '\n' |
  grep -E '^(sse4_1|sse4_2|avx|avx2|fma|avx512[a-z0-9_]*)$' | tr '\n' ' ' | sed 's/ $//')"
simd_level="$("$build/bench/driver_testpicture" --level 2>/dev/null || echo unknown)"
load_start="$(cut -d' ' -f1-3 /proc/loadavg)"
versions="vips: $(${vips_bin:-false} --version 2>/dev/null | head -n 1 || echo missing); ImageMagick: $(${magick_bin:-false} -version 2>/dev/null | head -n 1 | sed 's/^Version: //' || echo missing)"
echo "Peer comparison on a ${width} x ${height} picture; $machine; load average at start: $load_start."
echo "Vector instruction sets: ${simd_flags:-none}; our kernels ran at the $simd_level level."
echo "$versions"
echo "Each figure: median of $runs interleaved pairs after a warm-up; ratios are ours / peer"
echo "(below 1: ours is faster), medians of the per-pair ratios. 'kernel' is the operation"
echo "alone inside our driver. Indicative rows compare different algorithms."

declare -A one_best all_best one_line all_line
fmt="%-44s %-10s %8s %8s %8s %8s %9s %9s %9s\n"
for mode in "${mode_list[@]}"; do
  echo
  if [ "$mode" = one ]; then echo "== one core: CPU seconds (ours LUMEREL_THREADS=1, VIPS_CONCURRENCY=1, -limit thread 1)"
  else echo "== all cores: wall seconds (every processor for ours and the peers' defaults)"; fi
  printf "$fmt" "operation" "kind" "ours" "kernel" "vips" "magick" "ours/vips" "ours/mag" "vs faster"
  for i in "${!row_names[@]}"; do
    measure_row "$i" "$mode"
    kind="${row_kind[$i]}"
    [ -z "${row_vips[$i]}${row_magick[$i]}" ] && kind="ours only"
    printf "$fmt" "${row_names[$i]}" "$kind" "$(fmt2 "$r_ours")" "$(fmt2 "$r_kernel")" "$(fmt2 "$r_vips")" \
      "$(fmt2 "$r_magick")" "$(fmt2 "$q_vips")" "$(fmt2 "$q_magick")" "$(fmt2 "$q_best")"
    line="| ${row_names[$i]} | $kind | $(fmt2 "$r_ours") | $(fmt2 "$r_vips") | $(fmt2 "$r_magick") | $(fmt2 "$q_vips") | $(fmt2 "$q_magick") | $(fmt2 "$q_best") |"
    if [ "$mode" = one ]; then one_best[$i]="$(fmt2 "$q_best")"; one_line[$i]="$line"
    else all_best[$i]="$(fmt2 "$q_best")"; all_line[$i]="$line"; fi
  done
done

# ---- memory -----------------------------------------------------------------------------
# The median peak of three runs of one row (turns or dialogs), "-" when none ran.
memory_peak() {
  local peaks=() p k
  if [ -x "$build/bench/driver_memory" ] && [ -s "$input_jpg" ]; then
    for ((k = 0; k < 3; k++)); do
      p="$(QT_QPA_PLATFORM=offscreen "$build/bench/driver_memory" "$input_jpg" "$1" 2>/dev/null |
           awk '$1 == "peak_rss_mb" { print $2 }')"
      [ -n "$p" ] && peaks+=("$p")
    done
  fi
  if [ ${#peaks[@]} -gt 0 ]; then median "${peaks[@]}"; else echo "-"; fi
}
peak="$(memory_peak turns)"
peak_dialogs="$(memory_peak dialogs)"
echo
echo "Memory: opening the ${width} x ${height} JPEG in the document and making seven history steps"
echo "peaks at $peak MB resident with quarter turns and at $peak_dialogs MB through the dialogs"
echo "(medians of 3; the goal is under 750 MB)."
load_end="$(cut -d' ' -f1-3 /proc/loadavg)"
echo "Load average at the end: $load_end."

# ---- the page ---------------------------------------------------------------------------
if [ -n "$doc" ]; then
  {
    echo "# Performance"
    echo
    echo "Generated by \`bench/peers.sh --doc docs/PERFORMANCE.md\` (runs: $runs) on $(date -u '+%Y-%m-%d %H:%M UTC')."
    echo "Do not edit by hand: run the command again."
    echo
    echo "- Machine: $machine; load average $load_start at the start, $load_end at the end"
    echo "  (other work shared the machine when the load is above zero: the pairs keep the"
    echo "  ratios fair, the absolute seconds are noisier)."
    echo "- Vector instruction sets of the processor: ${simd_flags:-none}. Our kernels ran at the"
    echo "  **$simd_level** level (baseline x86-64, avx2 or avx512: the best the processor has,"
    echo "  unless LUMEREL_ISA lowered it)."
    echo "- Picture: ${width} x ${height}, binary PPM in and out (JPEG and PNG rows: their files)."
    echo "- $versions"
    echo "- Each figure is the median of $runs interleaved pairs (ours, peer) after a warm-up;"
    echo "  ratios are ours / peer, medians of the per-pair ratios, below 1 means ours is faster."
    echo "  \"vs faster\" is the ratio to the faster peer of the row. What each row compares,"
    echo "  and how far the outputs differ, is written beside it in bench/peers.d/."
    echo "- Goals: every matched row at most 1.0 vs faster in both modes; indicative rows"
    echo "  compare different algorithms and are shown for orientation only."
    echo
    echo "## Summary"
    echo
    echo "| operation | kind | one core vs faster | all cores vs faster |"
    echo "|---|---|---|---|"
    for i in "${!row_names[@]}"; do
      kind="${row_kind[$i]}"
      [ -z "${row_vips[$i]}${row_magick[$i]}" ] && kind="ours only"
      echo "| ${row_names[$i]} | $kind | ${one_best[$i]:--} | ${all_best[$i]:--} |"
    done
    for mode in "${mode_list[@]}"; do
      echo
      if [ "$mode" = one ]; then
        echo "## One core (CPU seconds)"
        echo
        echo "Ours with LUMEREL_THREADS=1, vips with VIPS_CONCURRENCY=1, ImageMagick with -limit thread 1."
      else
        echo "## All cores (wall seconds)"
        echo
        echo "Ours on every processor, the peers at their default number of threads."
      fi
      echo
      echo "| operation | kind | ours | vips | magick | ours/vips | ours/magick | vs faster |"
      echo "|---|---|---|---|---|---|---|---|"
      for i in "${!row_names[@]}"; do
        if [ "$mode" = one ]; then echo "${one_line[$i]}"; else echo "${all_line[$i]}"; fi
      done
    done
    echo
    echo "## Memory"
    echo
    echo "bench/driver_memory opens the ${width} x ${height} JPEG through the main window's code"
    echo "(offscreen) and makes seven history steps, each row in a process of its own (medians"
    echo "of 3; the goal is under 750 MB for either):"
    echo
    echo "| seven steps | peak resident size |"
    echo "|---|---|"
    echo "| quarter turns | $peak MB |"
    echo "| levels, curves, unsharp mask, brightness, colour balance, hue, levels (previewed, OK) | $peak_dialogs MB |"
    # Sections written from runs of their own keep as they stand: the user-wait table
    # (bench/driver_user_waits, which takes minutes) and the rows measured with our side held
    # to a lower instruction-set level (LUMEREL_ISA).
    if [ -f "$doc" ] && grep -qE '^## (User waits|Lower instruction-set levels)' "$doc"; then
      echo
      awk '/^## /{keep = ($0 ~ /^## (User waits|Lower instruction-set levels)/)} keep' "$doc"
    fi
  } >"$doc.tmp"
  mv "$doc.tmp" "$doc"
  echo "Wrote $doc"
fi
