#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on a Debian machine, skipping what is there:
# the Debian packages (Chromium among them, for the browser page's test; QEMU, mtools and
# dosfstools for the FreeDOS tests) and the npm packages of web/, from its lock file.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(build-essential cmake libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev
          ncurses-term tmux zip unzip locales jq clang libclang-rt-14-dev dosbox chromium
          qemu-system-x86 mtools dosfstools)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node and npm may come from elsewhere than Debian (then they are left alone).
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
# The js-dos player, the emulators and puppeteer-core, as the lock file pins them; again only
# when the lock file is newer than the installed tree.
if [ ! web/node_modules/.package-lock.json -nt web/package-lock.json ]; then
  npm ci --prefix web --no-audit --no-fund --loglevel=error
fi
