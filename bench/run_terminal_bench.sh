#!/usr/bin/env bash
# Runs bench/terminal_bytes_bench once and prints, from that one run, the bytes the terminal
# front end sends for one gauge step, for a whole new screen and for a show with nothing changed,
# each against the 4,000 bytes of the cell array (goal: a gauge step costs at most 24 bytes).
# Usage: bench/run_terminal_bench.sh [BUILD_DIR]   (default build/bench; built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
source bench/bench_common.sh
bench_build terminal_bytes_bench
bench_run terminal_bytes_bench
jq -r '
  def bench(n): [.benchmarks[] | select(.name | startswith(n))][0];
  def fixed(x): (x * 10000 | round) / 10000;
  def line(what; n):
    bench(n) as $b
    | "\(what): \($b.bytes | round) bytes, \(fixed($b.of_cell_array)) of the 4,000-byte cell array";
  line("one gauge step"; "BM_GaugeStep"),
  line("a whole new screen"; "BM_WholeNewScreen"),
  line("nothing changed"; "BM_NothingChanged"),
  (bench("BM_GaugeStep").bytes as $step
   | if $step <= 24 then "a gauge step costs at most 24 bytes (goal met)"
     else "a gauge step costs \($step | round) bytes (goal: at most 24)" end)
' "$json"
