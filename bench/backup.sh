#!/usr/bin/env bash
# Wall time of `quillmar --backup --manual` against bare restic on the same tree, each into a fresh
# repository on the local disk (warm page cache). Runs inside a private test session (its own
# keyring and storage folder).
# Usage: bench/backup.sh [BUILD_DIR] [FILES] [BYTES] [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
files=${2:-20000}
bytes=${3:-1073741824}
runs=${4:-3}
if [[ "${QUILLMAR_TEST_SESSION:-}" != 1 ]]; then
  exec "$(dirname "$0")/../scripts/test-session" "$0" "$build" "$files" "$bytes" "$runs"
fi
helper="$build/bench/backup_bench"
quillmar="$build/quillmar"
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
