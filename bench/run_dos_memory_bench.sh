#!/usr/bin/env bash
# Measures the conventional memory that the MS-DOS installer holds while the programs of an
# upgrade run (goal: at most 65,536 bytes, its program segment prefix, environment, program and
# data), under DOSBox. MEMPROBE (bench/dos/memprobe.s) stands in for the old VL and for PKZIP and
# notes the largest free block of memory, which MS-DOS gives it: once from COMMAND /C at the
# prompt, then from the installer's COMMAND /C of the export and of the backup. The installer's
# share is the difference: both runs have the same shell and KEYFEED (which types the keys)
# below them.
# Usage: bench/run_dos_memory_bench.sh [BUILD_DIR]   (default build/bench; built when missing)
# VELOMAR_DOS_BENCH_DIR names the scratch folder (a new temporary one by default), which
# VELOMAR_DOS_BENCH_KEEP=1 keeps, with its RUN.BAT and MEMORY.TXT, for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
command -v dosbox >/dev/null || { echo "dosbox is needed (scripts/setup-debian.sh)" >&2; exit 1; }
if [ ! -f "$build/dos/VLINSTAL.EXE" ] || [ ! -f "$build/bench/dos/MEMPROBE.COM" ] ||
  [ ! -f "$build/tests/dos/KEYFEED.COM" ] || [ ! -x "$build/tools/velomar-release" ]; then
  cmake -S . -B "$build" -DVELOMAR_BENCH=ON -DVELOMAR_TESTS=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target velomar_install_dos dos_bench_programs \
    dos_test_programs velomar-release >/dev/null
fi
bin=$(cd "$build" && pwd)
[ -f "$bin/dos/VLINSTAL.EXE" ] || { echo "the MS-DOS build needs clang (scripts/setup-debian.sh)" >&2; exit 1; }

work=${VELOMAR_DOS_BENCH_DIR:-$(mktemp -d)}
[ -n "${VELOMAR_DOS_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
c=$work/c
mkdir -p "$c/INSTALL" "$c/VELOMAR" "$c/TOOLS" "$work/home"
./scripts/sample-product.sh --dos "$work/product"
"$bin/tools/velomar-release" build -o "$c/INSTALL/VL2208SL.EXE" "$work/product" \
  --exe "$bin/dos/VLINSTAL.EXE" >/dev/null
cp "$bin/tests/dos/KEYFEED.COM" "$c/"
cp "$bin/bench/dos/MEMPROBE.COM" "$c/TOOLS/PKZIP.EXE"
cp "$bin/bench/dos/MEMPROBE.COM" "$c/VELOMAR/VL.EXE"   # the old installation
printf 'C:\\INSTALL\r\nC:\\VELOMAR\r\n' >"$c/INSTALL/VELOMAR.INS"
# PC key words, character low and scan code high: Enter, "agree", Enter, Esc at the archive's
# directory (no test), F10 at the install directory, which the prompt holds.
printf '\r\x1c''a\x1e''g\x22''r\x13''e\x12''e\x12''\r\x1c''\x1b\x01''\x00\x44' >"$c/KEYS.BIN"
printf '%s\r\n' '@echo off' 'set PATH=Z:\;C:\TOOLS' 'C:\KEYFEED C:\KEYS.BIN' \
  '%COMSPEC% /C PKZIP PROMPT' 'cd \INSTALL' VL2208SL 'cd \' >"$c/RUN.BAT"
cat >"$work/dosbox.conf" <<'CONF'
[sdl]
fullscreen=false
output=surface
autolock=false
waitonerror=false
[dosbox]
memsize=16
[mixer]
nosound=true
[speaker]
pcspeaker=false
[serial]
serial1=disabled
serial2=disabled
[dos]
keyboardlayout=none
[autoexec]
CONF
HOME=$work/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 \
  dosbox -conf "$work/dosbox.conf" -c "mount c \"$c\"" -c c: -c "call RUN.BAT" -c exit \
  </dev/null >"$work/dosbox.log" 2>&1 || { cat "$work/dosbox.log" >&2; exit 1; }
[ -f "$c/MEMORY.TXT" ] || { echo "no MEMORY.TXT: the probe never ran" >&2; exit 1; }
cmp -s "$c/VELOMAR/VLHELP.IDX" "$work/product/VLHELP.IDX" ||
  { echo "the upgrade did not install the product" >&2; exit 1; }

tr -d '\r' <"$c/MEMORY.TXT" | awk '
  {free[$1] = $2 * 16}
  END {
    if (!("PROMPT" in free) || !("EXPORT" in free) || !("OLD-CFG.ZIP" in free)) {
      print "the probe did not run at the prompt, the export and the backup" > "/dev/stderr"
      exit 1
    }
    printf "DOSBox: largest free block in COMMAND /C at the prompt %d bytes, in the export %d, in the backup %d\n",
           free["PROMPT"], free["EXPORT"], free["OLD-CFG.ZIP"]
    for (run in free) if (run != "PROMPT" && free["PROMPT"] - free[run] > held) held = free["PROMPT"] - free[run]
    printf "held by the installer while they run: %d bytes (%.1f KB), %.3f of the goal of 65,536 (%s)\n",
           held, held / 1024, held / 65536, (held <= 65536 ? "met" : "not met")
  }'
