#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the MS-DOS installer and its browser page (a sample
# release in js-dos, build/demo/web/page) and serves the page on 127.0.0.1, printing the address.
# Open it in a browser on this machine; Ctrl-C ends the server. VELOMAR_WEB_PORT picks the
# port (8208).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/demo-common.sh
demo_build
[ -f "$build/web/page/index.html" ] ||
  { echo "the page needs the MS-DOS build (clang), node and npm (scripts/setup-debian.sh)" >&2; exit 1; }
exec node web/serve.js "$build/web/page"
