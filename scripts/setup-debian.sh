#!/usr/bin/env bash
# Installs on a Debian machine what a script of this project needs, skipping what is there:
#
#   setup-debian.sh [SCRIPT...]         demo, dos-demo, web-demo, power-cut-figures or test (the
#                                       default: everything)
#   setup-debian.sh --list [SCRIPT...]  prints the packages those scripts need, one a line
#
# Each script names itself (demo.sh runs "setup-debian.sh demo"), so the terminal demo installs
# no Chromium, DOSBox or QEMU. What a script needs is a list of needs below, and each need a list
# of Debian packages: a new package goes into the need that wants it.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A packages=(
  # The host programs and their manual pages; zip and unzip for the sample release's archive.
  [build]="build-essential cmake libncurses-dev ncurses-term scdoc zip unzip"
  # The MS-DOS installer: clang -m16 (GNU ld and objcopy come with build-essential).
  [dos-build]="clang"
  # DOSBox, for the MS-DOS demo and the DOS tests.
  [dosbox]="dosbox"
  # GoogleTest, for the test program and the power-cut figures' program.
  [gtest]="libgtest-dev libgmock-dev"
  # The tests besides: Google Benchmark, tmux for the terminal tests, locales, jq for the
  # reliability figures, libFuzzer's runtime, mandoc for the manual pages' lint, Chromium for
  # the browser page's test, clang-format for the check of the sources' format.
  [test-tools]="libbenchmark-dev tmux locales jq libclang-rt-14-dev mandoc chromium clang-format"
  # The fault drives of the tests: a FUSE file system that fails a close or a listing on purpose,
  # built with libfuse3 and unmounted with fusermount3.
  [fuse]="fuse3 libfuse3-dev"
  # FreeDOS in QEMU, for the DOS tests, the MS-DOS demo and the power-cut figures: the emulator,
  # and mtools and dosfstools for its disk images and their check (fsck.fat).
  [freedos]="qemu-system-x86 mtools dosfstools"
)
# The need "node" is Node and npm for the browser page (left alone when they are on PATH from
# elsewhere) and the npm packages of web/ (js-dos, the emulators, puppeteer-core, axe-core) from
# its lock file.
declare -A needs=(
  [demo]="build"
  [dos-demo]="build dos-build dosbox freedos"
  [web-demo]="build dos-build node"
  [power-cut-figures]="build dos-build gtest freedos"
  [test]="build dos-build dosbox node gtest test-tools fuse freedos"
)

list=0
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
scripts=("$@")
[ ${#scripts[@]} -gt 0 ] || scripts=(test)
wanted=()
node=0
for script in "${scripts[@]}"; do
  if [ -z "$script" ] || [ -z "${needs[$script]+set}" ]; then
    echo "setup-debian.sh: $script: unknown; one of: demo dos-demo web-demo power-cut-figures test" >&2
    exit 2
  fi
  for need in ${needs[$script]}; do
    if [ "$need" = node ]; then
      node=1
      if [ "$list" -eq 1 ] || ! command -v node >/dev/null; then wanted+=(nodejs); fi
      if [ "$list" -eq 1 ] || ! command -v npm >/dev/null; then wanted+=(npm); fi
      continue
    fi
    # shellcheck disable=SC2206  # a need's packages are words
    wanted+=(${packages[$need]})
  done
done

if [ "$list" -eq 1 ]; then
  printf '%s\n' "${wanted[@]}" | sort -u
  exit 0
fi

# Another apt-get or dpkg at work (an upgrade that runs by itself, an install in another
# terminal) holds the package manager's lock: apt-get waits for it, up to this many seconds,
# instead of failing at once. The lock of the package lists, which an update takes, is one that
# apt-get does not wait for, so the update is tried again while another holds it.
lock_wait=600
# (env sets the front end's variable past sudo, which would clear it.)
apt_get() {
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$lock_wait" "$@"
}
update_package_lists() {
  local start=$SECONDS told=0 errors status
  errors=$(mktemp)
  while :; do
    status=0
    apt_get update -qq 2>"$errors" || status=$?
    [ "$status" -ne 0 ] || break
    if ! grep -q 'Could not get lock' "$errors" || ((SECONDS - start >= lock_wait)); then
      cat "$errors" >&2
      rm -f "$errors"
      return "$status"
    fi
    if [ "$told" -eq 0 ]; then
      echo "setup-debian.sh: another apt-get is updating the package lists; waiting for it" >&2
      told=1
    fi
    sleep 1
  done
  cat "$errors" >&2
  rm -f "$errors"
}

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  update_package_lists
  apt_get install -y -qq "${missing[@]}"
fi
# The npm packages as the lock file pins them; again only when the lock file is newer than the
# installed tree.
if [ "$node" -eq 1 ] && [ ! web/node_modules/.package-lock.json -nt web/package-lock.json ]; then
  npm ci --prefix web --no-audit --no-fund --loglevel=error
fi
