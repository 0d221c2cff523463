#!/usr/bin/env bash
# Builds the MS-DOS installer, makes a sample release whose own file is it (VL2208SL.EXE, with a
# zipped and stamped VL2208SL.ZIP beside it) in a scratch folder, and starts it in DOSBox with
# that folder as drive C:. DOSBox opens a window, so this needs a desktop session. Run it again to
# upgrade the installation it made.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
./scripts/setup-debian.sh
build=${VELOMAR_BUILD_DIR:-build/demo}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOMAR_TESTS=OFF -DVELOMAR_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
bin="$root/$build"
[ -f "$bin/dos/VLINSTAL.EXE" ] || { echo "the MS-DOS build needs clang (scripts/setup-debian.sh)" >&2; exit 1; }

scratch=${VELOMAR_DOS_DEMO_DIR:-$root/demo-dos}
release_dir="$scratch/INSTALL"
if [ ! -f "$release_dir/VL2208SL.ZIP" ]; then
  mkdir -p "$release_dir"
  ./scripts/sample-product.sh --dos "$scratch/PRODUCT"
  "$bin/tools/velomar-release" build -o "$release_dir/VL2208SL.EXE" "$scratch/PRODUCT" \
    --exe "$bin/dos/VLINSTAL.EXE"
  (cd "$release_dir" && zip -q VL2208SL.ZIP VL2208SL.EXE)
  "$bin/tools/velomar-release" stamp "$release_dir/VL2208SL.ZIP"
fi
# Installing into the folder of the release removes the release file at the end.
[ -f "$release_dir/VL2208SL.EXE" ] || (cd "$release_dir" && unzip -q -o VL2208SL.ZIP VL2208SL.EXE)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "DOSBox needs a display. The release is ready: $release_dir/VL2208SL.EXE" >&2
  echo "Start it with: dosbox -c \"mount c $scratch\" -c c: -c \"cd \\INSTALL\" -c VL2208SL" >&2
  exit 1
fi
exec dosbox -c "mount c $scratch" -c "c:" -c "cd \\INSTALL" -c "VL2208SL"
