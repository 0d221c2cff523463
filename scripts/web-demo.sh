#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the MS-DOS installer and its browser page (a sample
# release in js-dos, build/demo/web/page) and serves the page on 127.0.0.1, printing the address.
# Open it in a browser on this machine; Ctrl-C ends the server. VELOMAR_WEB_PORT picks the
# port (1 to 65535; anything else is refused in one line, exit code 2, before anything is set
# up); without it the first free one from 8208 on.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/settings.sh
setting_number port VELOMAR_WEB_PORT "" 1 65535
source scripts/lib/demo-common.sh
demo_build web-demo
[ -f "$build/web/page/index.html" ] ||
  { echo "web-demo: the page needs the MS-DOS build (clang), node and npm (scripts/setup-debian.sh web-demo)" >&2; exit 1; }
if [ -n "$port" ]; then
  demo_port_free "$port" ||
    { echo "web-demo: port $port of 127.0.0.1 is in use; set VELOMAR_WEB_PORT to a free one" >&2; exit 1; }
else
  port=$(demo_free_port 8208) ||
    { echo "web-demo: ports 8208 to 8307 of 127.0.0.1 are in use; set VELOMAR_WEB_PORT to a free one" >&2; exit 1; }
  [ "$port" -eq 8208 ] || echo "web-demo: port 8208 is in use, so the page is served on $port (VELOMAR_WEB_PORT picks one)"
fi
exec node web/serve.js "$build/web/page" "$port"
