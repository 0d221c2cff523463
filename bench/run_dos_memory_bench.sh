#!/usr/bin/env bash
# Prints the conventional memory that the MS-DOS installer holds while the programs of an upgrade
# run (goal: at most 65,536 bytes), measured under DOSBox and, where VELOMAR_FREEDOS_FLOPPY names
# the FreeDOS diskette (../shared/freedos/boot-floppy.img), under FreeDOS in QEMU: a probe
# standing in for PKZIP notes the largest free block at the prompt and inside the installer's
# programs (bench/dos_memory_bench.cpp says how).
# Usage: bench/run_dos_memory_bench.sh [BUILD_DIR]   (default build/bench; built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
command -v dosbox >/dev/null || { echo "dosbox is needed (scripts/setup-debian.sh)" >&2; exit 1; }
if [ ! -x "$build/bench/dos_memory_bench" ] || [ ! -f "$build/dos/VLINSTAL.EXE" ] ||
  [ ! -f "$build/bench/dos/MEMPROBE.COM" ] || [ ! -f "$build/tests/dos/KEYFEED.COM" ]; then
  cmake -S . -B "$build" -DVELOMAR_BENCH=ON -DVELOMAR_TESTS=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target dos_memory_bench velomar_install_dos \
    dos_bench_programs dos_test_programs velomar-release >/dev/null
fi
[ -f "$build/dos/VLINSTAL.EXE" ] || { echo "the MS-DOS build needs clang (scripts/setup-debian.sh)" >&2; exit 1; }
"$build/bench/dos_memory_bench"
