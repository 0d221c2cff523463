#!/usr/bin/env bash
# Loads the browser page (made by the build in BUILD_DIR/web/page) from web/serve.js on 127.0.0.1
# in headless Chromium, with an empty cache and then with its cache, and prints from that one run
# the bytes transferred and the time until the page's text of the DOS screen shows the title
# screen (bench/page_bench.js), the warm load's as shares of the cold one's.
# Usage: bench/run_page_bench.sh [BUILD_DIR]   (default build/bench; the page built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
if [ ! -f "$build/web/page/index.html" ]; then
  cmake -S . -B "$build" -DVELOMAR_BENCH=ON >/dev/null
  cmake --build "$build" --target velomar_web_page -j"$(nproc)" >/dev/null
fi
node bench/page_bench.js "$build/web/page"
