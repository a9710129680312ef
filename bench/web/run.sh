#!/usr/bin/env bash
# The browser edition's costs against the terminal program's: builds the shipped web page, the
# shipped terminal program and the yardstick that measures it, then prints one table (see
# page_cost.mjs). Takes about three minutes: two whole FORMATs at the shipped pace and two idle
# half minutes.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset release >/dev/null && cmake --build --preset release >/dev/null
cmake --preset bench >/dev/null && cmake --build --preset bench --target terminal_cpu >/dev/null
cmake --preset web >/dev/null && cmake --build --preset web >/dev/null
web=hosts/web
if [ ! -f $web/node_modules/.package-lock.json ]; then
    (cd $web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

yardstick=$(build/bench/bench/terminal_cpu "$PWD/build/release/fakecmd")
echo "terminal program: $yardstick (CPU seconds of whole runs)"
node bench/web/page_cost.mjs build/web "$yardstick"
