#!/usr/bin/env bash
# Builds the MS-DOS installer, makes a sample release whose own file is it (VL2208SL.EXE, with a
# zipped and stamped VL2208SL.ZIP beside it) in a scratch folder, and starts it in DOSBox with
# that folder as drive C:. DOSBox opens a window, so this needs a desktop session. Run it again to
# upgrade the installation it made.
#
# With --freedos [FLOPPY] it runs under the FreeDOS kernel instead, booted in QEMU from a copy of
# the FreeDOS boot diskette FLOPPY (by default the one VELOMAR_FREEDOS_FLOPPY names), in this
# terminal (QEMU's curses display, through velomar-freedos, the tests' FreeDOS machine): the
# scratch folder becomes the hard disk C:, and what DOS left there comes back into the folder when
# QEMU ends.
set -euo pipefail
cd "$(dirname "$0")/.."
freedos=
if [ "${1:-}" = --freedos ]; then
  freedos=${2:-${VELOMAR_FREEDOS_FLOPPY:-}}
  [ -f "$freedos" ] || { echo "usage: $0 --freedos FLOPPY (a FreeDOS boot diskette image)" >&2; exit 1; }
  freedos=$(cd "$(dirname "$freedos")" && pwd)/$(basename "$freedos")
fi
source scripts/lib/demo-common.sh
demo_build dos-demo
[ -f "$bin/dos/VLINSTAL.EXE" ] || { echo "dos-demo: the MS-DOS build needs clang (scripts/setup-debian.sh dos-demo)" >&2; exit 1; }

scratch=${VELOMAR_DOS_DEMO_DIR:-$root/demo-dos}
release_dir="$scratch/INSTALL"
if [ ! -f "$release_dir/VL2208SL.ZIP" ]; then
  demo_release "$release_dir" "$scratch/PRODUCT" --dos
fi
demo_unpack "$release_dir"

if [ -n "$freedos" ]; then
  [ -t 0 ] && [ -t 1 ] || { echo "QEMU's curses display needs a terminal" >&2; exit 1; }
  echo "FreeDOS in QEMU: Esc then 2 (or Alt-2) opens QEMU's monitor, where \"quit\" ends it." >&2
  sleep 2
  "$bin/tools/velomar-freedos" --terminal "$freedos" "$scratch" '@echo off' C: 'cd \INSTALL' \
    VL2208SL || true
  echo "(the installed files are in $scratch)"
  exit 0
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "DOSBox needs a display. The release is ready: $release_dir/VL2208SL.EXE" >&2
  echo "Start it with: dosbox -c \"mount c $scratch\" -c c: -c \"cd \\INSTALL\" -c VL2208SL" >&2
  exit 1
fi
exec dosbox -c "mount c $scratch" -c "c:" -c "cd \\INSTALL" -c "VL2208SL"
