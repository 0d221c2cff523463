#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer),
# makes their seed corpora with the project's own code (make_fuzz_corpus) and runs every target
# for a bounded number of executions and time, several at once. Writes one line per target to
# $FUZZ_OUT/summary.txt ("<target> executions <n> crashes <n> seconds <n>") and prints it; exit
# code 1 when a target found a crash, a hang or a leak (the input is kept in $FUZZ_OUT).
#
#   FUZZ_RUNS     executions per target at most (1000000)
#   FUZZ_SECONDS  seconds per target at most (120)
#   FUZZ_JOBS     targets run at once (the number of cores)
#   FUZZ_BUILD_DIR, FUZZ_OUT  (build/fuzz, build/fuzz/runs)
#
# A number that is not a whole number of at least 1 is refused in one line, exit code 2, before
# anything is built.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/settings.sh
# At least one execution and one second: libFuzzer takes 0 for no limit at all.
setting_number runs FUZZ_RUNS 1000000 1
setting_number seconds FUZZ_SECONDS 120 1
setting_number jobs FUZZ_JOBS "$(nproc)" 1
build=${FUZZ_BUILD_DIR:-build/fuzz}
out=${FUZZ_OUT:-$build/runs}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOMAR_FUZZ=ON \
  -DVELOMAR_TESTS=OFF -DVELOMAR_BENCH=OFF -DVELOMAR_DOS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

rm -rf "$out"
mkdir -p "$out/seeds" "$out/corpus"
# The targets' scratch drives go into a folder of this run's own (memory-backed where there is
# one), so that another run on the same machine is left alone.
scratch_base=/dev/shm
[ -d "$scratch_base" ] && [ -w "$scratch_base" ] || scratch_base=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_base/velomar-fuzz-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export VELOMAR_FUZZ_SCRATCH=$scratch
# Each target first takes its seeds once (CTest's fuzz label): a seed that fails is a fault of the
# target or of the code, found before any fuzzing.
ctest --test-dir "$build" -L fuzz --output-on-failure >"$out/seeds.log" 2>&1 || { cat "$out/seeds.log"; exit 1; }
"$build/fuzz/make_fuzz_corpus" "$out/seeds" >/dev/null

# The longest input of each target: a release in its compact form is 445 bytes and its entries;
# the rest need a few hundred bytes of keys or a few archive blocks.
max_len() {
  case "$1" in
    release_startup_fuzz) echo 8192 ;;
    check_record_fuzz) echo 20480 ;;
    remembered_dirs_fuzz) echo 2048 ;;
    *) echo 512 ;;
  esac
}

run_target() {
  local target=$1 start end
  mkdir -p "$out/corpus/$target"
  start=$(date +%s)
  set +e
  "$build/fuzz/$target" -runs="$runs" -max_total_time="$seconds" -max_len="$(max_len "$target")" \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$out/$target-" \
    "$out/corpus/$target" "$out/seeds/$target" >"$out/$target.log" 2>&1
  set -e
  end=$(date +%s)
  local executions crashes
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$target.log" | tail -1)
  crashes=$(find "$out" -maxdepth 1 -name "$target-*" | wc -l)
  echo "$target executions ${executions:-0} crashes $crashes seconds $((end - start))" \
    >"$out/$target.summary"
}

targets=()
for binary in "$build"/fuzz/*_fuzz; do targets+=("$(basename "$binary")"); done
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$target" &
done
wait

cat "$out"/*.summary >"$out/summary.txt"
cat "$out/summary.txt"
if grep -qv ' crashes 0 ' "$out/summary.txt"; then
  echo "fuzz: a target found a fault; the inputs are in $out" >&2
  exit 1
fi
