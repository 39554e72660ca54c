#!/usr/bin/env bash
# Folder measuring against `du -sb` on a generated tree of 200 000 files (warm cache).
# Usage: bench/measure.sh [BUILD_DIR] [FILES] [RUNS]
set -euo pipefail
build=${1:-build}
files=${2:-200000}
runs=${3:-5}
bench="$build/bench/measure_bench"
[[ -x "$bench" ]] || { echo "build $bench first (cmake --build $build --target measure_bench)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmar-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
"$bench" generate "$tree" "$files"

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Warm the cache once for both.
du -sb "$tree" >/dev/null
"$bench" "$tree" >/dev/null

du_times=() scan_times=()
for ((i = 0; i < runs; i++)); do
  t0=$(now); du_total=$(du -sb "$tree" | cut -f1); t1=$(now)
  du_times+=("$(ms "$t0" "$t1")")
  t0=$(now); scan_line=$("$bench" "$tree"); t1=$(now)
  scan_times+=("$(ms "$t0" "$t1")")
done
scan_total=$(cut -f1 <<<"$scan_line")
# du -sb also counts the folders' own sizes; files alone are what the scanner adds up.
dir_bytes=$(find "$tree" -type d -printf '%s\n' | awk '{s+=$1} END {print s}')
du_files=$((du_total - dir_bytes))

echo
printf '%-28s %14s %10s %10s\n' "" "bytes" "best ms" "median ms"
printf '%-28s %14s %10s %10s\n' "du -sb" "$du_total" \
  "$(printf '%s\n' "${du_times[@]}" | sort -n | head -1)" "$(printf '%s\n' "${du_times[@]}" | median)"
printf '%-28s %14s %10s %10s\n' "SourceScanner::size" "$scan_total" \
  "$(printf '%s\n' "${scan_times[@]}" | sort -n | head -1)" "$(printf '%s\n' "${scan_times[@]}" | median)"
printf '%-28s %14s\n' "du -sb less folder sizes" "$du_files"
echo "scanner (in-process): $scan_line"
if [[ "$scan_total" == "$du_files" ]]; then echo "totals agree"; else echo "TOTALS DIFFER"; exit 1; fi

# With the default exclusions as the app passes them (none matches here: same total).
echo "with default exclusions: $("$bench" "$tree" '~/.local/share/Trash' '~/.cache' '~/.local/share/containers' \
  '~/.local/share/docker' '~/snap' node_modules .pnpm-store)"
