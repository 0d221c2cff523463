#!/usr/bin/env bash
# Writes the 20 product files of a sample release into DIR, with the sizes of release 2208 and
# text-like contents (so that an archive packs them as it would the real product); VL.EXE is a
# small MS-DOS program that says what it is and whose VL EXPORT writes a configuration, so that
# the product started after a fresh install and the upgrade's export really run under DOS.
# --dos is taken for the scripts that pass it and changes nothing.
# The files are made by velomar-sample, the maker of every sample release (tools/sample), taken
# from the build in VELOMAR_BUILD_DIR (build/demo by default, the demos' own), which is
# configured there as the demos do when it is missing and brought up to date first.
set -euo pipefail
dos=()
if [ "${1:-}" = --dos ]; then dos=(--dos); shift; fi
dir=${1:?usage: sample-product.sh [--dos] DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELOMAR_BUILD_DIR:-build/demo}
case $build in /*) ;; *) build=$root/$build ;; esac
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOMAR_TESTS=OFF \
    -DVELOMAR_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target velomar-sample >/dev/null
"$build/tools/velomar-sample" product "${dos[@]}" "$dir"
