#!/usr/bin/env bash
# Runs bench/removal_bench once and prints, from that one run, for 1,000, 4,000 and 16,000
# matching files: the removal of DATA\*.VL? over `find -delete` of the same files (goal: at most
# 2 at 16,000), and how each grows against 1,000 files (linear growth is 4 and 16).
# Usage: bench/run_removal_bench.sh [BUILD_DIR]   (default build/bench; built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
source bench/bench_common.sh
bench_build removal_bench
bench_run removal_bench --benchmark_repetitions=3 --benchmark_min_time=0.2 \
  --benchmark_report_aggregates_only=true
jq -r '
  def median(n): [.benchmarks[] | select(.name == n + "/real_time_median")][0].real_time;
  def fixed(x): (x * 100 | round) / 100;
  (1000, 4000, 16000) as $n
  | (median("BM_RemoveMatching/\($n)") / median("BM_FindDelete/\($n)")) as $ratio
  | "\($n) files: removal / find -delete = \(fixed($ratio))"
    + (if $n == 16000 then (if $ratio <= 2 then " (within 2)" else " (over 2)" end) else "" end)
    + ", growth against 1,000: removal \(fixed(median("BM_RemoveMatching/\($n)") / median("BM_RemoveMatching/1000")))"
    + ", find -delete \(fixed(median("BM_FindDelete/\($n)") / median("BM_FindDelete/1000")))"
' "$json"
