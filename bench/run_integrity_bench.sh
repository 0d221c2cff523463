#!/usr/bin/env bash
# Runs bench/integrity_bench once and prints, from that one run, the time of the integrity test's
# four-stream pass over a 1 MB archive over the time of one plain table-driven CRC-16 of the same
# bytes (goal: well under 4, the cost of four plain passes), and the same for the four streams
# run one after another.
# Usage: bench/run_integrity_bench.sh [BUILD_DIR]   (default build/bench; built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
source bench/bench_common.sh
bench_build integrity_bench
bench_run integrity_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
jq -r '
  def median(n): [.benchmarks[] | select(.name == n + "_median")][0].real_time;
  def fixed(x): (x * 100 | round) / 100;
  (median("BM_FourStreams") / median("BM_PlainCrc")) as $four
  | (median("BM_FourPassesInTurn") / median("BM_PlainCrc")) as $turn
  | "1 MB: four-stream pass / plain CRC-16 = \(fixed($four))"
    + (if $four < 2 then " (well under 4)" elif $four < 4 then " (under 4)" else " (not under 4)" end),
    "1 MB: four passes in turn / plain CRC-16 = \(fixed($turn))"
' "$json"
