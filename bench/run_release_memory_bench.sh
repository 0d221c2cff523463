#!/usr/bin/env bash
# Makes distribution archives of 128 MiB and 1 GiB (zip -0 of one file) and prints, from one run,
# the most memory that velomar-release holds at once (its peak resident set) to stamp each, to
# stamp it again (nothing changes) and to check it, in MiB and against the archive's size, and
# how each grows from the smaller archive to the larger, 8 times its size (goal: at most 32 MiB
# whatever the archive's size, so a growth near 1).
# Usage: bench/run_release_memory_bench.sh [BUILD_DIR]   (default build/bench; built when missing)
# The archives go into a folder of their own under TMPDIR (/tmp): about 2.2 GiB at most.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
source bench/bench_common.sh
bench_build velomar-release peak_rss
tool=$build/tools/velomar-release
work=$(mktemp -d "${TMPDIR:-/tmp}/release-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The peak in KiB of one run of the tool, which must succeed.
peak() {
  local log=$work/peak.log
  if ! "$build/bench/peak_rss" "$tool" "$@" >/dev/null 2>"$log"; then
    cat "$log" >&2
    exit 1
  fi
  awk '/^peak_rss / { print $2 }' "$log"
}

declare -A kib
for mib in 128 1024; do
  truncate -s "${mib}M" "$work/DATA.BIN"
  (cd "$work" && zip -q -0 -X "A$mib.ZIP" DATA.BIN)
  rm "$work/DATA.BIN"
  kib[stamp$mib]=$(peak stamp "$work/A$mib.ZIP")
  kib[again$mib]=$(peak stamp "$work/A$mib.ZIP")
  kib[check$mib]=$(peak check "$work/A$mib.ZIP")
  rm "$work/A$mib.ZIP"
done

most=0
for mib in 128 1024; do
  line="$mib MiB archive:"
  for what in stamp again check; do
    k=${kib[$what$mib]}
    [ "$k" -gt "$most" ] && most=$k
    name=$([ "$what" = again ] && echo "stamp again" || echo "$what")
    line+=$(awk -v k="$k" -v m="$mib" -v n="$name" -v s="$([ "$what" = stamp ] || echo ,)" \
      'BEGIN { printf "%s %s %.1f MiB (%.4f of the archive)", s, n, k / 1024, k / 1024 / m }')
  done
  echo "$line"
done
for what in stamp again check; do
  awk -v a="${kib[${what}128]}" -v b="${kib[${what}1024]}" -v n="$what" \
    'BEGIN { if (n == "again") n = "stamp again"; printf "%s: 1 GiB against 128 MiB = %.2f\n", n, b / a }'
done
awk -v k="$most" 'BEGIN {
  if (k <= 32 * 1024) printf "at most %.1f MiB at every size (goal met: at most 32 MiB)\n", k / 1024
  else printf "up to %.1f MiB (goal: at most 32 MiB)\n", k / 1024
}'
