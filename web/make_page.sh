#!/usr/bin/env bash
# Makes the browser page in OUT: a sample release whose own file is the MS-DOS installer
# (VL2208SL.EXE, with a zipped and stamped VL2208SL.ZIP), its js-dos bundle velomar.jsdos
# (drive C: as the release comes: .jsdos/dosbox.conf starts the installer in C:\INSTALL), the
# page, and the js-dos player and emulators from web/node_modules. OUT/product keeps the 20
# product files that the release holds. The release is velomar-sample's (tools/sample), the
# sample release of the demos.
#
#   make_page.sh OUT VELOMAR_SAMPLE VLINSTAL.EXE DOS_KEYS.JS DOS_GLYPHS.JS
# (DOS_KEYS.JS the page's key table and DOS_GLYPHS.JS its glyph table, which the build makes:
# web/page_keys.cpp, web/make_glyphs.js.)
set -euo pipefail
usage="usage: make_page.sh OUT SAMPLE_TOOL DOS_EXE DOS_KEYS_JS DOS_GLYPHS_JS"
out=${1:?$usage}
sample=$(realpath "$2")
exe=$(realpath "$3")
keys=$(realpath "${4:?$usage}")
glyphs=$(realpath "${5:?$usage}")
web=$(cd "$(dirname "$0")" && pwd)
modules="$web/node_modules"
[ -f "$modules/js-dos/package.json" ] && [ -f "$modules/emulators/package.json" ] ||
  { echo "make_page.sh: $modules is missing (scripts/setup-debian.sh runs npm ci in web/)" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out/bundle/.jsdos" "$out/bundle/INSTALL" "$out/js-dos"
"$sample" release --dos --exe "$exe" --bare-zip "$out/product" "$out/bundle/INSTALL" >/dev/null
cp "$web/dosbox.conf" "$out/bundle/.jsdos/dosbox.conf"
(cd "$out/bundle" && zip -q -X -r ../velomar.jsdos .jsdos INSTALL)
cp "$out/bundle/INSTALL/VL2208SL.EXE" "$out/bundle/INSTALL/VL2208SL.ZIP" "$out/"
rm -rf "$out/bundle"

cp "$web/index.html" "$web/page.js" "$web/page.css" "$web/page_reader.js" "$web/page_keyboard.js" \
   "$web/page_fullscreen.js" "$web/page_drive.js" "$web/page_status.js" "$keys" "$glyphs" "$out/"
cp "$modules/js-dos/dist/js-dos.js" "$modules/js-dos/dist/js-dos.css" "$out/js-dos/"
# The emulators the tests run under Node too, so that the page shows the same build.
cp -r "$modules/emulators/dist" "$out/emulators"
rm -f "$out"/emulators/*.map "$out"/emulators/*.symbols
rm -rf "$out/emulators/types"
