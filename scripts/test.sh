#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything from scratch and runs every test: the suite,
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, the bounded fuzzing, and
# the reliability figures of the three. Its last lines name each test that was skipped, with the
# reason, before the verdict.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh test
# The sources stay as .clang-format says.
./scripts/check-format.sh
build=${VELOMAR_BUILD_DIR:-build/test}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
# The MS-DOS installer's tests under DOSBox fail here rather than skip when DOSBox or the MS-DOS
# build is missing; those under FreeDOS run where VELOMAR_FREEDOS_FLOPPY names its boot diskette
# (.ci/run sets it), and then fail when QEMU, mtools or mkfs.fat is missing. The tests on fault
# drives (FUSE) fail rather than skip when /dev/fuse, fusermount3 or libfuse3 is missing. What
# ctest prints is kept in the build for the last lines below, which name what was skipped and why.
export VELOMAR_REQUIRE_FUSE=1
VELOMAR_REQUIRE_DOSBOX=1 ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 \
  2>&1 | tee "$build/ctest.log"

# The sanitized suite runs the sanitized programs too (the host launcher inside a release stays
# plain). Each finding goes to a file of its own in the log folder, which the figures count.
sanitized=${VELOMAR_SANITIZE_BUILD_DIR:-build/test-sanitize}
logs="$sanitized/sanitizer-logs"
cmake -S . -B "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOMAR_SANITIZE=ON -DVELOMAR_BENCH=OFF \
  -DVELOMAR_DOS=OFF
cmake --build "$sanitized" -j"$(nproc)"
rm -rf "$logs"
mkdir -p "$logs"
status=0
ASAN_OPTIONS="log_path=$PWD/$logs/asan:detect_leaks=1" \
UBSAN_OPTIONS="log_path=$PWD/$logs/ubsan:print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$sanitized" --output-on-failure -j"$(nproc)" --timeout 600 \
  > >(tee "$sanitized/ctest.log") 2>&1 || status=$?
if [ -n "$(ls -A "$logs")" ]; then
  cat "$logs"/* >&2
  status=1
fi
[ "$status" -eq 0 ] || exit "$status"

FUZZ_BUILD_DIR=${VELOMAR_FUZZ_BUILD_DIR:-build/fuzz} ./scripts/fuzz.sh
VELOMAR_BUILD_DIR="$build" VELOMAR_SANITIZE_BUILD_DIR="$sanitized" \
  FUZZ_OUT="${VELOMAR_FUZZ_BUILD_DIR:-build/fuzz}/runs" ./scripts/reliability-figures.sh
