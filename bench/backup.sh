#!/usr/bin/env bash
# Wall time of `quillmar --backup --manual` against bare restic on the same tree (warm page cache).
# Runs inside a private test session (its own keyring and storage folder).
# First runs (the default): each into a fresh repository on the local disk, against restic's init +
# backup. Later runs ("later"): the repository already made, prune and check not due, against bare
# restic's backup + forget with the same options, each into a repository of its own holding the
# tree's previous state: once with nothing changed, once with 1 % of the files rewritten. Both see
# the same tree in the same round; the order alternates.
# Usage: bench/backup.sh [BUILD_DIR] [FILES] [BYTES] [RUNS] [first|later]
# QUILLMAR=path measures another build of the executable (say, one of an earlier commit).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
files=${2:-20000}
bytes=${3:-1073741824}
runs=${4:-3}
mode=${5:-first}
if [[ "${QUILLMAR_TEST_SESSION:-}" != 1 ]]; then
  exec "$(dirname "$0")/../scripts/test-session" "$0" "$build" "$files" "$bytes" "$runs" "$mode"
fi
helper="$build/bench/backup_bench"
quillmar="${QUILLMAR:-$build/quillmar}"
restic=$(command -v restic)
[[ -x "$helper" && -x "$quillmar" ]] || { echo "build $helper and $quillmar first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmar-backup-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree="$work/tree" disk="$work/disk" bare="$work/bare"
key="bench-key-$(od -An -N8 -tx8 /dev/urandom | tr -d ' ')"
mkdir -p "$disk"
"$helper" generate "$tree" "$files" "$bytes"
find "$tree" -type f -exec cat {} + >/dev/null  # warm the cache for both

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

if [[ "$mode" == later ]]; then
  support=$("$helper" setup "$tree" "$disk" "$key")
  host=$(hostname)

  ours() {
    rm -f "$support/history.json"
    local t0 t1
    t0=$(now)
    "$quillmar" --backup --manual
    t1=$(now)
    grep -q '"outcome": "ok"' "$support/history.json" || { echo "quillmar run failed:" >&2; cat "$support/history.json" >&2; exit 1; }
    ms "$t0" "$t1"
  }
  bare_run() {  # the same backup and retention as ours, by hand
    local t0 t1
    t0=$(now)
    RESTIC_REPOSITORY="$bare" "$restic" backup --json --tag quillmar --host "$host" \
      --exclude-file "$support/excludes.txt" --exclude-caches "$tree" <<<"$key" >/dev/null
    RESTIC_REPOSITORY="$bare" "$restic" forget --tag quillmar --group-by host \
      --keep-within 24h --keep-hourly 24 --keep-daily 30 --keep-weekly 104 <<<"$key" >/dev/null
    t1=$(now)
    ms "$t0" "$t1"
  }

  # The first backups, not timed: each repository then holds the tree as it is.
  ours >/dev/null
  RESTIC_REPOSITORY="$bare" "$restic" init <<<"$key" >/dev/null
  bare_run >/dev/null
  load_start=$(cut -d' ' -f1-3 /proc/loadavg)

  declare -A q b
  for ((i = 0; i < runs; i++)); do
    for pct in 0 1; do
      if ((pct)); then "$helper" change "$tree" "$files" "$pct" "$i" >/dev/null; fi
      if (((i + pct) % 2)); then
        b[$pct]+="$(bare_run) "; q[$pct]+="$(ours) "
      else
        q[$pct]+="$(ours) "; b[$pct]+="$(bare_run) "
      fi
    done
  done

  echo
  echo "tree: $files files, $bytes bytes; $runs runs each, median wall time; quillmar: $quillmar"
  echo "load average: $load_start at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end ($(nproc) cores)"
  for pct in 0 1; do
    mq=$(printf '%s\n' ${q[$pct]} | median) mb=$(printf '%s\n' ${b[$pct]} | median)
    label=$([[ $pct == 0 ]] && echo "nothing changed" || echo "1 % changed")
    printf '%-16s restic backup + forget %6s ms (%s)\n' "$label" "$mb" "${b[$pct]% }"
    printf '%-16s quillmar --backup      %6s ms (%s)\n' "" "$mq" "${q[$pct]% }"
    awk -v q="$mq" -v b="$mb" 'BEGIN { printf "%-16s ratio %.3f\n", "", q / b }'
  done
  exit 0
fi

bare_run() {  # init + backup, as quillmar does into a new repository
  rm -rf "$bare"
  local t0 t1
  t0=$(now)
  RESTIC_REPOSITORY="$bare" "$restic" init <<<"$key" >/dev/null
  RESTIC_REPOSITORY="$bare" "$restic" backup --json --tag quillmar --exclude-caches "$tree" <<<"$key" >/dev/null
  t1=$(now)
  ms "$t0" "$t1"
}
bare_backup_only() {
  rm -rf "$bare"
  RESTIC_REPOSITORY="$bare" "$restic" init <<<"$key" >/dev/null
  local t0 t1
  t0=$(now)
  RESTIC_REPOSITORY="$bare" "$restic" backup --json --tag quillmar --exclude-caches "$tree" <<<"$key" >/dev/null
  t1=$(now)
  ms "$t0" "$t1"
}
quillmar_run() {  # $1: "due" to let the first run's prune and check happen
  rm -rf "$disk/Quillmar.backup"
  local support
  support=$("$helper" setup "$tree" "$disk" "$key" "${1:-}")
  rm -f "$support/history.json"
  local t0 t1
  t0=$(now)
  "$quillmar" --backup --manual
  t1=$(now)
  grep -q '"outcome": "ok"' "$support/history.json" || { echo "quillmar run failed:" >&2; cat "$support/history.json" >&2; exit 1; }
  ms "$t0" "$t1"
}

q=() b=() bo=() qd=()
for ((i = 0; i < runs; i++)); do
  if ((i % 2)); then b+=("$(bare_run)"); q+=("$(quillmar_run)"); else q+=("$(quillmar_run)"); b+=("$(bare_run)"); fi
  bo+=("$(bare_backup_only)")
done
qd+=("$(quillmar_run due)")

mq=$(printf '%s\n' "${q[@]}" | median) mb=$(printf '%s\n' "${b[@]}" | median)
echo
echo "tree: $files files, $bytes bytes; $runs runs each, median wall time"
printf '%-52s %8s ms   (%s)\n' "restic init + backup" "$mb" "${b[*]}"
printf '%-52s %8s ms   (%s)\n' "restic backup alone" "$(printf '%s\n' "${bo[@]}" | median)" "${bo[*]}"
printf '%-52s %8s ms   (%s)\n' "quillmar --backup (prune and check not due)" "$mq" "${q[*]}"
printf '%-52s %8s ms\n' "quillmar --backup, first run (prune + check due)" "${qd[0]}"
awk -v q="$mq" -v b="$mb" 'BEGIN { printf "ratio quillmar / (restic init + backup): %.3f\n", q / b }'
