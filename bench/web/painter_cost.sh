#!/usr/bin/env bash
# The page's drawing both ways in Chromium (painter/): builds the shipped page, compiles the
# shared VGA painter to WebAssembly with the glyphs the native font tool makes, and runs
# painter_cost.mjs on a folder of the two.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset web >/dev/null && cmake --build --preset web >/dev/null
cmake --preset bench >/dev/null && cmake --build --preset bench --target fakecmd_vga_glyphs >/dev/null
site=build/web-painter
mkdir -p $site
cp build/web/vga_font.js build/web/screen.js bench/web/painter/index.html bench/web/painter/compare.js $site/
NODE_PATH=/usr/share/nodejs em++ -std=c++20 -O2 -I. bench/web/painter/painter_module.cpp pc/vga_painter.cpp \
    build/bench/tools/vga_font/vga_glyphs.cpp -sMODULARIZE -sEXPORT_NAME=createPainter \
    -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=HEAPU8,HEAP32 -o $site/painter.js
web=hosts/web
if [ ! -f $web/node_modules/.package-lock.json ]; then
    (cd $web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
node bench/web/painter_cost.mjs $site
