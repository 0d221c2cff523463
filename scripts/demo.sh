#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs the installer on a sample release:
# 20 generated product files with the sizes of release 2208, the release VL2208SL.EXE built from
# them and a zipped, stamped VL2208SL.ZIP beside it, in a scratch folder mapped as drive C: (never
# your real files). Run it again to upgrade the installation it made. Ends with the installer's
# exit code, after a line that says what happened.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/demo-common.sh
demo_build demo

scratch=${VELOMAR_DEMO_DIR:-$root/demo}
release_dir="$scratch/INSTALL"
if [ ! -f "$release_dir/VL2208SL.ZIP" ]; then
  demo_release "$release_dir" "$scratch/product"
  # The release is started from where the archive was unpacked; the installer sits beside it.
  ln -sf "$bin/velomar-install" "$release_dir/velomar-install"
fi
demo_unpack "$release_dir"

# C: is the scratch folder; the command shell for the upgrade's export and backup is a stand-in
# that does what "VL EXPORT" and "PKZIP" would. The screens are recorded (into a file of the
# user's own when VELOMAR_SCREENS names one) to tell afterwards how the run ended.
export VELOMAR_DRIVE_C="$scratch"
export COMSPEC="$root/scripts/demo-comspec.sh"
if [ -z "${VELOMAR_SCREENS:-}" ]; then
  VELOMAR_SCREENS=$(mktemp)
  trap 'rm -f "$VELOMAR_SCREENS"' EXIT
fi
export VELOMAR_SCREENS
records=0
[ ! -f "$VELOMAR_SCREENS" ] || records=$(wc -l <"$VELOMAR_SCREENS")
cd "$release_dir"
status=0
./VL2208SL.EXE || status=$?
echo
echo "demo: $(demo_outcome "$status" <(tail -n +$((records + 1)) "$VELOMAR_SCREENS")) (exit code $status; drive C: is $scratch)"
exit "$status"
