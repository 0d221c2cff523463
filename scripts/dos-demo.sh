#!/usr/bin/env bash
# Builds the MS-DOS installer, makes a sample release whose own file is it (VL2208SL.EXE, with a
# zipped and stamped VL2208SL.ZIP beside it) in a scratch folder, and starts it in DOSBox with
# that folder as drive C:. DOSBox opens a window, so this needs a desktop session. Run it again to
# upgrade the installation it made.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/demo-common.sh
demo_build dos-demo
[ -f "$bin/dos/VLINSTAL.EXE" ] || { echo "dos-demo: the MS-DOS build needs clang (scripts/setup-debian.sh dos-demo)" >&2; exit 1; }

scratch=${VELOMAR_DOS_DEMO_DIR:-$root/demo-dos}
release_dir="$scratch/INSTALL"
if [ ! -f "$release_dir/VL2208SL.ZIP" ]; then
  demo_release "$release_dir" "$scratch/PRODUCT" --dos
fi
demo_unpack "$release_dir"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "DOSBox needs a display. The release is ready: $release_dir/VL2208SL.EXE" >&2
  echo "Start it with: dosbox -c \"mount c $scratch\" -c c: -c \"cd \\INSTALL\" -c VL2208SL" >&2
  exit 1
fi
exec dosbox -c "mount c $scratch" -c "c:" -c "cd \\INSTALL" -c "VL2208SL"
