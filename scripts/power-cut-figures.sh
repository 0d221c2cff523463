#!/usr/bin/env bash
# Prints the power-cut figures of the MS-DOS installer under FreeDOS: at least 100 cuts spread
# evenly over every DOS call of a fresh install and of an upgrade, each followed by a reboot of
# the same disk and a second run with the same keys; one line for each cut, then how many cuts
# lost a configuration file, left an empty or partial VELOMAR.INS, left old files behind, ran a
# damaged program or left lost clusters, and how many second runs did not finish. It takes
# minutes (some 10 s of QEMU for each cut, several at once); CI does not run it. Exit code 1 when
# a figure could not be measured (a run that did not stop at its call, or a missing tool).
#
#   VELOMAR_BUILD_DIR       the build to use, built here first (build/test)
#   VELOMAR_FREEDOS_FLOPPY  the FreeDOS boot diskette (../shared/freedos/boot-floppy.img if there)
#   POWER_CUTS              cuts in all (100, at least 2), half of them for each situation
#   POWER_CUT_JOBS          runs at once (half the processors)
#
# A setting that is not a whole number is refused in one line, exit code 2, before anything is
# set up or built.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/settings.sh
# One cut at least for each of the two situations.
setting_number cuts POWER_CUTS 100 2
setting_number jobs POWER_CUT_JOBS "$(($(nproc) / 2 > 0 ? $(nproc) / 2 : 1))" 1
./scripts/setup-debian.sh power-cut-figures
build=${VELOMAR_BUILD_DIR:-build/test}
floppy=../shared/freedos/boot-floppy.img
if [ -z "${VELOMAR_FREEDOS_FLOPPY:-}" ] && [ -f "$floppy" ]; then
  VELOMAR_FREEDOS_FLOPPY=$(cd "$(dirname "$floppy")" && pwd)/boot-floppy.img
fi
if [ -z "${VELOMAR_FREEDOS_FLOPPY:-}" ]; then
  echo "power-cut-figures.sh: VELOMAR_FREEDOS_FLOPPY names no FreeDOS boot diskette" >&2
  exit 1
fi
export VELOMAR_FREEDOS_FLOPPY
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target velomar_power_cut_figures velomar_install_dos \
  velomar-release >/dev/null
"$build/tests/velomar_power_cut_figures" --cuts "$cuts" --jobs "$jobs"
