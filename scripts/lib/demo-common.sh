# shellcheck shell=bash
# What the demos share (scripts/demo.sh, dos-demo.sh, web-demo.sh); they source it from the
# source tree.

# demo_build SCRIPT: sets up the machine for the demo named (scripts/setup-debian.sh SCRIPT) and
# builds everything but the tests and benchmarks into $build (VELOMAR_BUILD_DIR, or
# build/demo). $root is the source tree, $bin the build's full path.
demo_build() {
  root=$(pwd)
  ./scripts/setup-debian.sh "$1"
  build=${VELOMAR_BUILD_DIR:-build/demo}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOMAR_TESTS=OFF -DVELOMAR_BENCH=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
  bin="$root/$build"
}

# demo_release RELEASE_DIR PRODUCT_DIR [--dos]: makes the sample release VL2208SL.EXE in
# RELEASE_DIR from the 20 sample product files written into PRODUCT_DIR (with --dos the MS-DOS
# installer as the release's own file), with the zipped and stamped
# VL2208SL.ZIP beside it: velomar-sample release.
demo_release() {
  local release_dir=$1 product=$2
  shift 2
  "$bin/tools/velomar-sample" release "$@" "$product" "$release_dir"
}

# Installing into the folder of the release removes the release file at the end, as on MS-DOS;
# unpack it again from the archive in RELEASE_DIR, as a user would.
demo_unpack() {
  [ -f "$1/VL2208SL.EXE" ] || (cd "$1" && unzip -q -o VL2208SL.ZIP VL2208SL.EXE)
}

# demo_outcome STATUS SCREENS: what a run of the installer that ended with exit code STATUS did,
# in one word, read from the last screen that it recorded in the file SCREENS (VELOMAR_SCREENS):
# installed, upgraded, cancelled, refused or "not complete" (files that could not be written);
# "ended with exit code N" for any other code.
demo_outcome() {
  local status=$1 screens=$2 last
  # The 25 rows of characters after the last exit record's line.
  last=$(awk '/^screen [0-9]+ exit / { rows = ""; n = 25; next }
              n > 0 { rows = rows $0 "\n"; n-- }
              END { printf "%s", rows }' "$screens" 2>/dev/null)
  case $status in
    0)
      if [[ $last == *"Velomar installation cancelled."* ]]; then
        echo cancelled
      elif [[ $last == *"Upgrade to 2208 is complete."* ]]; then
        echo upgraded
      else
        echo installed
      fi
      ;;
    200)
      if [[ $last == *"the installation is NOT complete."* ]]; then
        echo "not complete"
      else
        echo refused
      fi
      ;;
    *) echo "ended with exit code $status" ;;
  esac
}

# demo_port_free PORT: true when nothing on 127.0.0.1 takes connections on PORT.
demo_port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# demo_free_port FIRST: the first port from FIRST on (trying 100) that is free on 127.0.0.1;
# false when none is.
demo_free_port() {
  local port
  for ((port = $1; port < $1 + 100; port++)); do
    if demo_port_free "$port"; then
      echo "$port"
      return 0
    fi
  done
  return 1
}
