# shellcheck shell=bash
# What the demos share (scripts/demo.sh, dos-demo.sh, web-demo.sh); they source it from the
# source tree.

# Sets up the machine and builds everything but the tests and benchmarks into $build
# (VELOMAR_BUILD_DIR, or build/demo). $root is the source tree, $bin the build's full path.
demo_build() {
  root=$(pwd)
  ./scripts/setup-debian.sh
  build=${VELOMAR_BUILD_DIR:-build/demo}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOMAR_TESTS=OFF -DVELOMAR_BENCH=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
  bin="$root/$build"
}

# demo_release RELEASE_DIR PRODUCT_DIR [--exe FILE]: makes the sample release VL2208SL.EXE in
# RELEASE_DIR from the 20 sample product files written into PRODUCT_DIR (the MS-DOS ones when
# the release's own file is FILE), with the zipped and stamped VL2208SL.ZIP beside it.
demo_release() {
  local release_dir=$1 product=$2
  shift 2
  mkdir -p "$release_dir"
  if [ $# -gt 0 ]; then
    ./scripts/sample-product.sh --dos "$product"
  else
    ./scripts/sample-product.sh "$product"
  fi
  "$bin/tools/velomar-release" build -o "$release_dir/VL2208SL.EXE" "$product" "$@"
  (cd "$release_dir" && zip -q VL2208SL.ZIP VL2208SL.EXE)
  "$bin/tools/velomar-release" stamp "$release_dir/VL2208SL.ZIP"
}

# Installing into the folder of the release removes the release file at the end, as on MS-DOS;
# unpack it again from the archive in RELEASE_DIR, as a user would.
demo_unpack() {
  [ -f "$1/VL2208SL.EXE" ] || (cd "$1" && unzip -q -o VL2208SL.ZIP VL2208SL.EXE)
}
