#!/usr/bin/env bash
# Runs fresh installations of a sample release of the 2208 sizes with the MS-DOS installer under
# DOSBox at a fixed speed (core=normal, cycles=fixed 3000: one cycle is about one instruction,
# so one BIOS tick of 54.9 ms is about 164,800 instructions) and prints, from the BIOS tick
# count that TICKLOG (bench/dos/ticklog.s) notes at the DOS calls around each phase:
#   - the integrity pass over VL2208SL.ZIP (its open to its close) beside a copy of the archive
#     in reads and writes of 16,384 bytes (goal: at most 8 instructions a byte),
#   - the extraction (the first file created to the last one stamped) beside such a copy of the
#     release's stored bytes,
#   - the whole installation without the test (the installer's start to its exit; goal: at most
#     40 ticks).
# Instructions a byte are cycles over bytes; "net" takes off the copy of the same bytes, which is
# what the file transfers alone cost. KEYFEED types the keys (tests/dos/programs).
# Usage: bench/run_dos_speed_bench.sh [BUILD_DIR]   (default build/bench; built when missing)
# VELOMAR_DOS_BENCH_DIR names the scratch folder (a new temporary one by default), which
# VELOMAR_DOS_BENCH_KEEP=1 keeps, with each run's RUN.BAT and TICKS.TXT, for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
command -v dosbox >/dev/null || { echo "dosbox is needed (scripts/setup-debian.sh)" >&2; exit 1; }
if [ ! -f "$build/dos/VLINSTAL.EXE" ] || [ ! -f "$build/bench/dos/TICKLOG.COM" ] ||
  [ ! -f "$build/tests/dos/KEYFEED.COM" ] || [ ! -x "$build/tools/velomar-sample" ]; then
  cmake -S . -B "$build" -DVELOMAR_BENCH=ON -DVELOMAR_TESTS=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target velomar_install_dos dos_bench_programs \
    dos_test_programs velomar-sample >/dev/null
fi
bin=$(cd "$build" && pwd)
[ -f "$bin/dos/VLINSTAL.EXE" ] || { echo "the MS-DOS build needs clang (scripts/setup-debian.sh)" >&2; exit 1; }

work=${VELOMAR_DOS_BENCH_DIR:-$(mktemp -d)}
[ -n "${VELOMAR_DOS_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
"$bin/tools/velomar-sample" release --dos --exe "$bin/dos/VLINSTAL.EXE" "$work/product" "$work" \
  >/dev/null
release_bytes=$(stat -c %s "$work/VL2208SL.EXE")
# What the integrity pass reads: the archive up to its comment.
zip_bytes=$("$bin/tools/velomar-release" check "$work/VL2208SL.ZIP" |
  awk '$1 == "checked" && $2 == "length" {print $3}')
first=$("$bin/tools/velomar-release" list "$work/VL2208SL.EXE" | awk '$1 == "1" {print $2}')
last=$("$bin/tools/velomar-release" list "$work/VL2208SL.EXE" | awk '$1 == "20" {print $2}')
header=46424
stored=$((release_bytes - header))

# PC key words, character low and scan code high: Enter, "agree", Enter, F10 or Esc at the
# archive's directory, "C:\V", F10 at the install directory.
keys() {
  printf '\r\x1c''a\x1e''g\x22''r\x13''e\x12''e\x12''\r\x1c'
  if [ "$1" = test ]; then printf '\x00\x44'; else printf '\x1b\x01'; fi
  printf 'C\x2e'':\x27''\\\x2b''V\x2f''\x00\x44'
}

# One fresh installation in a DOSBox of its own; the tick lines land in $work/$1/TICKS.TXT.
run() {
  local run=$work/$1 c=$work/$1/c
  mkdir -p "$c/INSTALL" "$run/home"
  cp "$work/VL2208SL.EXE" "$work/VL2208SL.ZIP" "$c/INSTALL/"
  tail -c +$((header + 1)) "$work/VL2208SL.EXE" >"$c/STORED.BIN"
  cp "$bin/tests/dos/KEYFEED.COM" "$bin/bench/dos/TICKLOG.COM" "$c/"
  keys "$1" >"$c/KEYS.BIN"
  # The copies name their files without the drive, so that their lines differ from the
  # installer's.
  # shellcheck disable=SC1003
  printf '%s\r\n' '@echo off' 'C:\KEYFEED C:\KEYS.BIN' 'C:\TICKLOG' 'cd \INSTALL' VL2208SL \
    'cd \' 'TICKLOG /COPY INSTALL\VL2208SL.ZIP ZIP.CPY' 'TICKLOG /COPY STORED.BIN STORED.CPY' \
    'TICKLOG /DUMP TICKS.TXT' >"$c/RUN.BAT"
  cat >"$run/dosbox.conf" <<'EOF'
[sdl]
fullscreen=false
output=surface
autolock=false
waitonerror=false
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cputype=386
cycles=fixed 3000
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
[dos]
keyboardlayout=none
[autoexec]
EOF
  HOME=$run/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 \
    dosbox -conf "$run/dosbox.conf" -c "mount c \"$c\"" -c c: -c "call RUN.BAT" -c exit \
    </dev/null >"$run/dosbox.log" 2>&1 || { cat "$run/dosbox.log" >&2; exit 1; }
  [ -f "$c/TICKS.TXT" ] || { echo "no TICKS.TXT from the $1 run" >&2; cat "$run/dosbox.log" >&2; exit 1; }
  cmp -s "$c/V/$last" "$work/product/$last" ||
    { echo "the $1 run did not install the product" >&2; exit 1; }
}
run test
run plain

# Ticks between the first line matching begin and the first one after it matching end (the
# tick counter's low word, so taken modulo 65,536).
span() {
  tr -d '\r' <"$work/$1/c/TICKS.TXT" | BEGIN_LINE=$2 END_LINE=$3 awk '
    s == "" && $0 ~ ENVIRON["BEGIN_LINE"] {s = $2; next}
    s != "" && $0 ~ ENVIRON["END_LINE"] {d = $2 - s; if (d < 0) d += 65536; print d; exit}'
}
integrity=$(span test '^3D [0-9]+ C:\\INSTALL\\VL2208SL\.ZIP$' '^3E ')
zip_copy=$(span test '^3D [0-9]+ INSTALL\\VL2208SL\.ZIP$' '^4C ')
extraction=$(span test "^3C [0-9]+ $first\$" "^3D [0-9]+ $last\$")
stored_copy=$(span test '^3D [0-9]+ STORED\.BIN$' '^4C ')
whole=$(span plain '^4B [0-9]+ .*VL2208SL' '^4C ')
whole_test=$(span test '^4B [0-9]+ .*VL2208SL' '^4C ')
for phase in integrity zip_copy extraction stored_copy whole whole_test; do
  [ -n "${!phase}" ] || { echo "no $phase phase in the tick lines" >&2; exit 1; }
done

awk -v it="$integrity" -v zc="$zip_copy" -v zb="$zip_bytes" -v ex="$extraction" \
  -v sc="$stored_copy" -v sb="$stored" -v wh="$whole" -v wt="$whole_test" 'BEGIN {
  tick = 3000 * 65536 / 1193182 * 1000   # cycles a tick: 3000 a millisecond, 54.925 ms
  printf "DOSBox core=normal cycles=fixed 3000: one tick = %.0f instructions\n", tick
  line("integrity pass over VL2208SL.ZIP", it, zc, zb, 8)
  line("extraction of the stored files", ex, sc, sb, 0)
  printf "whole installation without the test: %d ticks (goal: at most 40, %s); with it: %d ticks\n",
         wh, (wh <= 40 ? "met" : "not met"), wt
}
function line(name, t, c, b, goal,   ipb, net) {
  ipb = t * tick / b
  net = (t - c) * tick / b
  printf "%s: %d bytes, %d ticks, %.2f instructions a byte (%.2f net of the copy)", name, b, t, ipb, net
  if (goal > 0) printf " (goal: at most %d, %s)", goal, (ipb <= goal ? "met" : "not met")
  printf "\n  16 KB read/write copy of the same bytes: %d ticks, %.2f instructions a byte; " \
         "phase / copy = %.1f\n", c, c * tick / b, (c > 0 ? t / c : 0)
}'
