# shellcheck shell=bash
# What the scripts that run one Google Benchmark program share; they source it from the source
# tree with $build set (bench/run_*_bench.sh [BUILD_DIR]).
: "${build:?the build folder}"

# Builds the named targets into $build, with the benchmarks on, unless each is built already:
# a benchmark program as bench/NAME, the release tool as tools/velomar-release.
bench_build() {
  local target missing=
  for target in "$@"; do
    if [ "$target" = velomar-release ]; then
      [ -x "$build/tools/$target" ] || missing=1
    else
      [ -x "$build/bench/$target" ] || missing=1
    fi
  done
  [ -n "$missing" ] || return 0
  cmake -S . -B "$build" -DVELOMAR_BENCH=ON >/dev/null
  cmake --build "$build" --target "$@" -j"$(nproc)" >/dev/null
}

# Runs the benchmark program bench/NAME once with the options after NAME and leaves its JSON
# report in the file $json, removed at exit. What the program prints (the machine description
# goes to standard error) is shown only when the run fails, and the script then ends.
bench_run() {
  local program=$1
  shift
  json=$(mktemp)
  bench_log=$(mktemp)
  trap 'rm -f "$json" "$bench_log"' EXIT
  if ! "$build/bench/$program" "$@" --benchmark_out="$json" --benchmark_out_format=json \
    >/dev/null 2>"$bench_log"; then
    cat "$bench_log" >&2
    exit 1
  fi
}
