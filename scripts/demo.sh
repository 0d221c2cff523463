#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs the installer on a sample release:
# 20 generated product files with the sizes of release 2208, the release VL2208SL.EXE built from
# them and a zipped, stamped VL2208SL.ZIP beside it, in a scratch folder mapped as drive C: (never
# your real files). Run it again to upgrade the installation it made.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
./scripts/setup-debian.sh
build=${VELOMAR_BUILD_DIR:-build/demo}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOMAR_TESTS=OFF -DVELOMAR_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
bin="$root/$build"

scratch=${VELOMAR_DEMO_DIR:-$root/demo}
release_dir="$scratch/INSTALL"
if [ ! -f "$release_dir/VL2208SL.ZIP" ]; then
  mkdir -p "$release_dir"
  ./scripts/sample-product.sh "$scratch/product"
  "$bin/tools/velomar-release" build -o "$release_dir/VL2208SL.EXE" "$scratch/product"
  (cd "$release_dir" && zip -q VL2208SL.ZIP VL2208SL.EXE)
  "$bin/tools/velomar-release" stamp "$release_dir/VL2208SL.ZIP"
  # The release is started from where the archive was unpacked; the installer sits beside it.
  ln -sf "$bin/velomar-install" "$release_dir/velomar-install"
fi

# Installing into the folder of the release removes the release file at the end, as on MS-DOS;
# unpack it again from the archive, as a user would.
[ -f "$release_dir/VL2208SL.EXE" ] || (cd "$release_dir" && unzip -q -o VL2208SL.ZIP VL2208SL.EXE)

# C: is the scratch folder; the command shell for the upgrade's export and backup is a stand-in
# that does what "VL EXPORT" and "PKZIP" would.
export VELOMAR_DRIVE_C="$scratch"
export COMSPEC="$root/scripts/demo-comspec.sh"
cd "$release_dir"
status=0
./VL2208SL.EXE || status=$?
echo
echo "(velomar-install ended with exit code $status; the installed files are in $scratch)"
