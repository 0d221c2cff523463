#!/usr/bin/env bash
# Prints the size of the MS-DOS installer against the executable part of release 2208 (goal: at
# most 32,576 bytes, a ratio of 1.00 or less; the release layout allows 46,000) and the memory of
# its program block (the program segment prefix, load module and the extra paragraphs its header
# asks for: code, data and stack), read off the MZ header. That block is all it holds while the
# programs of an upgrade run (bench/run_dos_memory_bench.sh measures it); besides it, the
# transfer buffer (16,384 bytes) is allocated for the integrity test and extraction, and the
# HeaderBlock (46,432 bytes) during start-up.
# Usage: bench/run_dos_size_bench.sh [BUILD_DIR]   (default build/bench; built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
exe="$build/dos/VLINSTAL.EXE"
if [ ! -f "$exe" ]; then
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" --target velomar_install_dos -j"$(nproc)" >/dev/null
fi
size=$(stat -c %s "$exe")
# Little-endian words of the header: 1 bytes in the last page, 2 pages, 4 header paragraphs,
# 5 minimum extra paragraphs.
read -r last pages header extra < <(od -An -tu2 -j2 -N10 "$exe" | awk '{print $1, $2, $4, $5}')
load=$(( (pages - 1) * 512 + (last == 0 ? 512 : last) - header * 16 ))
held=$(( 256 + (load + 15) / 16 * 16 + extra * 16 ))
awk -v s="$size" -v h="$held" 'BEGIN {
  r = s / 32576
  printf "VLINSTAL.EXE: %d bytes, %.3f of the 32,576 of release 2208 (%s)\n", s, r,
         (r <= 1 ? "within" : "over")
  printf "program block: %d bytes (%.1f KB), all it holds while COMSPEC programs run; %d with the transfer buffer, %d at start-up\n", h, h / 1024, h + 16384, h + 16384 + 46432
}'
