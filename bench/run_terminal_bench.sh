#!/usr/bin/env bash
# Runs bench/terminal_bytes_bench once and prints, from that one run, the bytes the terminal
# front end sends for a gauge step on a colour and on a monochrome display (on average, the most
# of any step, and the first step after the whole screen was shown), for a whole new screen and
# for a show with nothing changed, each against the 4,000 bytes of the cell array (goal: every
# gauge step at most 24 bytes, the first after a whole screen included).
# Usage: bench/run_terminal_bench.sh [BUILD_DIR]   (default build/bench; built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
source bench/bench_common.sh
bench_build terminal_bytes_bench
bench_run terminal_bytes_bench
jq -r '
  def bench(n): [.benchmarks[] | select(.name | split("/")[0] == n)][0];
  def fixed(x): (x * 10000 | round) / 10000;
  def line(what; n):
    bench(n) as $b
    | "\(what): \(($b.bytes * 10 | round) / 10) bytes, \(fixed($b.of_cell_array)) of the 4,000-byte cell array";
  def steps(what; n):
    bench(n) as $b
    | line("one gauge step, " + what + ", on average"; n),
      "one gauge step, \(what): at most \($b.most | round) bytes, the first after a whole screen \($b.first | round)",
      (if $b.most <= 24 then "  every gauge step costs at most 24 bytes (goal met)"
       else "  a gauge step costs up to \($b.most | round) bytes (goal: at most 24)" end);
  steps("colour"; "BM_GaugeStep"),
  steps("monochrome"; "BM_GaugeStepMonochrome"),
  line("a whole new screen"; "BM_WholeNewScreen"),
  line("nothing changed"; "BM_NothingChanged")
' "$json"
