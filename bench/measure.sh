#!/usr/bin/env bash
# Folder measuring against `du -sb` and Debian's `gdu` (a parallel walker, non-interactive) on
# generated trees, warm and cold, all three in the same run and interleaved so that the machine's
# load falls on each alike. Cold means the page cache, dentries and inodes dropped before every run
# (`echo 3 > /proc/sys/vm/drop_caches`, which needs root); where that is refused the cold rows say so.
# Usage: bench/measure.sh [BUILD_DIR] [FILES...]   (default: 150000 1000000)
# RUNS (default 5) warm runs and COLD_RUNS (default 3) cold runs of each tool per tree.
set -euo pipefail
build=${1:-build}
shift || true
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(150000 1000000)
runs=${RUNS:-5}
cold_runs=${COLD_RUNS:-3}
bench="$build/bench/measure_bench"
[[ -x "$bench" ]] || { echo "build $bench first (cmake --build $build --target measure_bench)" >&2; exit 2; }
command -v gdu >/dev/null || { echo "gdu is missing (apt-get install gdu)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmar-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
can_drop() { sync && echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; }
cold=yes
can_drop || cold=no

# One timed run of a tool: prints its milliseconds; its total goes to $work/total.<tool>.
run_one() {
  local tool=$1 tree=$2 t0 t1 out
  t0=$(now)
  case $tool in
    ours) out=$("$bench" "$tree" | cut -f1) ;;
    du) out=$(du -sb "$tree" | cut -f1) ;;
    gdu) out=$(gdu -n -p -s -a --no-prefix "$tree" | awk '{print $1}') ;;
  esac
  t1=$(now)
  echo "$out" >"$work/total.$tool"
  echo $(( (t1 - t0) / 1000000 ))
}

tools=(ours du gdu)
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
for files in "${sizes[@]}"; do
  tree="$work/tree$files"
  "$bench" generate "$tree" "$files"
  declare -A warm=() chill=()
  for tool in "${tools[@]}"; do run_one "$tool" "$tree" >/dev/null; done  # warm the cache for all
  for ((i = 0; i < runs; i++)); do
    for tool in "${tools[@]}"; do warm[$tool]+="$(run_one "$tool" "$tree") "; done
  done
  if [[ $cold == yes ]]; then
    for ((i = 0; i < cold_runs; i++)); do
      for tool in "${tools[@]}"; do
        can_drop
        chill[$tool]+="$(run_one "$tool" "$tree") "
      done
    done
  fi
  # du -sb also counts the folders' own sizes; files alone are what the scanner adds up.
  dir_bytes=$(find "$tree" -type d -printf '%s\n' | awk '{s+=$1} END {print s}')
  du_files=$(( $(cat "$work/total.du") - dir_bytes ))
  ours_total=$(cat "$work/total.ours")

  echo
  echo "== $files files (load now: $(cut -d' ' -f1-3 /proc/loadavg))"
  printf '%-22s %10s %10s %12s %10s %12s\n' "" "warm ms" "x du" "cold ms" "x du" "runs w/c"
  du_w=$(tr ' ' '\n' <<<"${warm[du]}" | grep . | median)
  du_c=$([[ $cold == yes ]] && tr ' ' '\n' <<<"${chill[du]}" | grep . | median || echo 0)
  for tool in "${tools[@]}"; do
    w=$(tr ' ' '\n' <<<"${warm[$tool]}" | grep . | median)
    if [[ $cold == yes ]]; then
      c=$(tr ' ' '\n' <<<"${chill[$tool]}" | grep . | median)
      cr=$(awk -v a="$c" -v b="$du_c" 'BEGIN {printf "%.2f", a / b}')
    else
      c="refused" cr="-"
    fi
    printf '%-22s %10s %10s %12s %10s %12s\n' "$tool" "$w" "$(awk -v a="$w" -v b="$du_w" 'BEGIN {printf "%.2f", a / b}')" \
      "$c" "$cr" "$runs/$([[ $cold == yes ]] && echo "$cold_runs" || echo 0)"
  done
  echo "warm runs (ms): ours ${warm[ours]}| du ${warm[du]}| gdu ${warm[gdu]}"
  [[ $cold == yes ]] && echo "cold runs (ms): ours ${chill[ours]}| du ${chill[du]}| gdu ${chill[gdu]}"
  echo "totals: ours $ours_total, du -sb less folder sizes $du_files, gdu (apparent, folders included) $(cat "$work/total.gdu")"
  if [[ "$ours_total" != "$du_files" ]]; then echo "TOTALS DIFFER"; exit 1; fi
  # With the default exclusions as the app passes them (none matches here: same total).
  echo "with default exclusions: $("$bench" "$tree" '~/.local/share/Trash' '~/.cache' '~/.local/share/containers' \
    '~/.local/share/docker' '~/snap' node_modules .pnpm-store)"
  rm -rf "$tree"
  unset warm chill
done
[[ $cold == yes ]] || echo "cold runs: refused (dropping the caches needs root)"
