#!/usr/bin/env bash
# The browser edition's costs against the terminal program's, the same work on both sides: builds
# the shipped web page and the shipped terminal program, then runs page_cost.mjs, which drives the
# page in headless Chromium and the program in xterm on an X server of its own, and prints a
# table and one line per figure. Takes about three minutes: two whole FORMATs at the shipped pace
# and two idle half minutes. Needs what the browser tests need, and Xvfb, xterm and xdotool.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset release >/dev/null && cmake --build --preset release >/dev/null
cmake --preset web >/dev/null && cmake --build --preset web >/dev/null
web=hosts/web
if [ ! -f $web/node_modules/.package-lock.json ]; then
    (cd $web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

node bench/web/page_cost.mjs build/web "$PWD/build/release/fakecmd"
