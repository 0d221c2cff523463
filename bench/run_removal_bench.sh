#!/usr/bin/env bash
# Runs bench/removal_bench once (repetitions of each benchmark interleaved, medians) and prints,
# from that one run, for 1,000, 16,000 and 64,000 matching files in DATA, with 16,000 other files
# beside DATA in the install folder, in the upper-case and the lower-case host layout: the removal
# of DATA\*.VL? over `find -delete` of the same files (goal: at most 1.3 at every size), and how
# each grows against 1,000 files (linear growth is 16 and 64); the peak memory of a process doing
# an upgrade's removal with 16,000, 64,000 and 256,000 files in DATA (goal: at most 8 MB whatever
# the number); then, where strace is installed, the system calls of removing 1,000 files, per file
# (DATA\*.VL? as the upgrade removes it: find first, find next and delete; four a file).
# Usage: bench/run_removal_bench.sh [BUILD_DIR]   (default build/bench; built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
source bench/bench_common.sh
bench_build removal_bench
bench_run removal_bench --benchmark_repetitions=3 --benchmark_min_time=0.2 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
jq -r '
  def median(n): [.benchmarks[] | select(.name == n + "/real_time_median")][0].real_time;
  def fixed(x): (x * 100 | round) / 100;
  (0, 1) as $lower
  | (1000, 16000, 64000) as $n
  | "files:\($n)/lower:\($lower)" as $args
  | (median("BM_RemoveMatching/\($args)") / median("BM_FindDelete/\($args)")) as $ratio
  | (if $lower == 1 then "lower-case" else "upper-case" end)
    + " \($n) files: removal / find -delete = \(fixed($ratio))"
    + (if $ratio <= 1.3 then " (within 1.3)" else " (over 1.3)" end)
    + (if $n == 1000 then "" else
        ", growth against 1,000: removal "
        + "\(fixed(median("BM_RemoveMatching/\($args)") / median("BM_RemoveMatching/files:1000/lower:\($lower)")))"
        + ", find -delete "
        + "\(fixed(median("BM_FindDelete/\($args)") / median("BM_FindDelete/files:1000/lower:\($lower)")))"
      end)
' "$json"
jq -r '
  .benchmarks[] | select(.name | startswith("BM_PeakMemory/"))
  | (.name | capture("files:(?<n>[0-9]+)/lower:(?<l>[01])")) as $a
  | (if $a.l == "1" then "lower-case" else "upper-case" end)
    + " \($a.n) files: peak memory of the removal \((.peak_kb / 1024 * 10 | round) / 10) MB"
    + (if .peak_kb <= 8192 then " (within 8 MB)" else " (over 8 MB)" end)
    + " (a process doing nothing: \((.idle_peak_kb / 1024 * 10 | round) / 10) MB)"
' "$json"

if command -v strace >/dev/null; then
  trace=$(mktemp)
  for lower in 0 1; do
    strace -o "$trace" "$build/bench/removal_bench" --count-calls 1000 "$lower"
    calls=$(awk '/write\(-1, "removal starts"/ { on = 1; next } /write\(-1, "removal ends"/ { on = 0 }
                 on { n++ } END { print n + 0 }' "$trace")
    layout=$([ "$lower" = 1 ] && echo lower-case || echo upper-case)
    echo "$layout 1000 files: $calls system calls, $(awk -v n="$calls" 'BEGIN { printf "%.2f", n / 1000 }') a removed file"
  done
  rm -f "$trace"
else
  echo "system calls a removed file: strace is not installed"
fi
