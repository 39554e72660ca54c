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
# BEFORE=path (later runs only) measures a second build in the same rounds, beside the first and the
# reference, with data folders and a repository of its own: before and after under the same load.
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
  before="${BEFORE:-}"
  # The second build's own data and configuration folders.
  other=(env XDG_DATA_HOME="$work/before/data" XDG_CONFIG_HOME="$work/before/config")
  if [[ -n "$before" ]]; then
    mkdir -p "$work/before/disk"
    support_before=$("${other[@]}" "$helper" setup "$tree" "$work/before/disk" "$key")
  fi

  ours() {  # $1: "before" for the second build
    local exe="$quillmar" folder="$support" prefix=()
    if [[ "${1:-}" == before ]]; then exe="$before" folder="$support_before" prefix=("${other[@]}"); fi
    rm -f "$folder/history.json"
    local t0 t1
    t0=$(now)
    "${prefix[@]}" "$exe" --backup --manual
    t1=$(now)
    grep -q '"outcome": "ok"' "$folder/history.json" || { echo "quillmar run failed:" >&2; cat "$folder/history.json" >&2; exit 1; }
    ms "$t0" "$t1"
  }
  # The same backup and retention as ours, by hand. With "same" ($1), also with the two exclusions
  # ours adds on its own (staging folders of a restore, the local repository's tag), into a
  # repository of its own: what restic itself spends on them, apart from what ours spends around it.
  same_flags=()
  bare_run() {
    local repo="$bare" extra=()
    if [[ "${1:-}" == same ]]; then repo="$bare-same" extra=("${same_flags[@]}"); fi
    local t0 t1
    t0=$(now)
    RESTIC_REPOSITORY="$repo" "$restic" backup --json --tag quillmar --host "$host" \
      --exclude-file "$support/excludes.txt" --exclude-caches "${extra[@]}" "$tree" <<<"$key" >/dev/null
    RESTIC_REPOSITORY="$repo" "$restic" forget --tag quillmar --group-by host \
      --keep-within 24h --keep-hourly 24 --keep-daily 30 --keep-weekly 104 <<<"$key" >/dev/null
    t1=$(now)
    ms "$t0" "$t1"
  }

  # The first backups, not timed: each repository then holds the tree as it is.
  ours >/dev/null
  if [[ -n "$before" ]]; then ours before >/dev/null; fi
  RESTIC_REPOSITORY="$bare" "$restic" init <<<"$key" >/dev/null
  bare_run >/dev/null
  same_flags=(--exclude ".quillmar-restore-??????"
    --exclude-if-present ".quillmar-repository:$(head -n1 "$disk/Quillmar.backup/.quillmar-repository")")
  RESTIC_REPOSITORY="$bare-same" "$restic" init <<<"$key" >/dev/null
  bare_run same >/dev/null
  load_start=$(cut -d' ' -f1-3 /proc/loadavg)

  declare -A q b p s
  for ((i = 0; i < runs; i++)); do
    for pct in 0 1; do
      if ((pct)); then "$helper" change "$tree" "$files" "$pct" "$i" >/dev/null; fi
      if (((i + pct) % 2)); then
        b[$pct]+="$(bare_run) "; s[$pct]+="$(bare_run same) "; q[$pct]+="$(ours) "
        if [[ -n "$before" ]]; then p[$pct]+="$(ours before) "; fi
      else
        if [[ -n "$before" ]]; then p[$pct]+="$(ours before) "; fi
        q[$pct]+="$(ours) "; s[$pct]+="$(bare_run same) "; b[$pct]+="$(bare_run) "
      fi
    done
  done

  echo
  echo "tree: $files files, $bytes bytes; $runs runs each, median wall time; quillmar: $quillmar"
  echo "load average: $load_start at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end ($(nproc) cores)"
  for pct in 0 1; do
    mq=$(printf '%s\n' ${q[$pct]} | median) mb=$(printf '%s\n' ${b[$pct]} | median)
    ms_=$(printf '%s\n' ${s[$pct]} | median)
    label=$([[ $pct == 0 ]] && echo "nothing changed" || echo "1 % changed")
    printf '%-16s restic backup + forget %6s ms (%s)\n' "$label" "$mb" "${b[$pct]% }"
    printf '%-16s  with ours exclusions  %6s ms (%s)\n' "" "$ms_" "${s[$pct]% }"
    printf '%-16s quillmar --backup      %6s ms (%s)\n' "" "$mq" "${q[$pct]% }"
    awk -v q="$mq" -v b="$mb" -v s="$ms_" 'BEGIN { printf "%-16s ratio %.3f (%.3f against the same exclusions)\n", "", q / b, q / s }'
    if [[ -n "$before" ]]; then
      mp=$(printf '%s\n' ${p[$pct]} | median)
      printf '%-16s quillmar before        %6s ms (%s)\n' "" "$mp" "${p[$pct]% }"
      awk -v q="$mp" -v b="$mb" -v s="$ms_" 'BEGIN { printf "%-16s ratio %.3f (%.3f against the same exclusions)\n", "", q / b, q / s }'
    fi
  done
  [[ -z "$before" ]] || echo "before: $before"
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
