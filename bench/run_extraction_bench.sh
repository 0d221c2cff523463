#!/usr/bin/env bash
# Runs bench/extraction_bench once (repetitions of each benchmark interleaved, medians) and prints,
# from that one run, the time of an extraction over the time of a plain copy of the same files
# with cat (goal: at most 1.2) and over a copy in 16,384-byte chunks with read and write (goal: at
# most 1.05), each copy synced file by file and its folder at the end (the extraction's commits
# sync the folder after each file), each run into a folder it makes, and the peak memory of an
# extraction.
# Usage: bench/run_extraction_bench.sh [BUILD_DIR]   (default build/bench; built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
source bench/bench_common.sh
bench_build extraction_bench velomar-release
VELOMAR_RELEASE_TOOL="$build/tools/velomar-release" bench_run extraction_bench \
  --benchmark_repetitions=9 --benchmark_min_time=0.1 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true
jq -r '
  def median(n): [.benchmarks[] | select(.name == n + "_median")][0].real_time;
  def fixed(x): (x * 100 | round) / 100;
  def ratios(size):
    (median("BM_Extract/" + size) / median("BM_CatCopy/" + size)) as $cat
    | (median("BM_Extract/" + size) / median("BM_ChunkCopy/" + size)) as $chunk
    | "\(size): extraction / cat = \(fixed($cat))"
      + (if $cat <= 1.2 then " (within 1.2)" else " (over 1.2)" end)
      + ", extraction / 16 KB read-write copy = \(fixed($chunk))"
      + (if $chunk <= 1.05 then " (within 1.05)" else " (over 1.05)" end);
  ratios("release2208"), ratios("release30MB"),
  ([.benchmarks[] | select(.name | startswith("BM_PeakMemory") and endswith("_median"))][0]
   | "peak memory of an extraction: \(.peak_kb | round) KB (a process doing nothing:"
     + " \(.idle_peak_kb | round) KB; the extraction adds \(.extraction_kb | round) KB)")
' "$json"
