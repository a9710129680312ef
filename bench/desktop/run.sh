#!/usr/bin/env bash
# The desktop edition's benchmarks (bench/page.sh runs this after bench/run.sh): builds the
# benchmarks and the desktop preset (the shipped pace), then measures idle at the prompt
# against a bare SDL program and a whole FORMAT beside the terminal program in xterm
# (desktop_cost), the VGA painter (paint_time), and the page's drawing both ways in Chromium
# (bench/web/painter_cost.sh). Every figure in the one line format of bench/figures.h.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset bench >/dev/null && cmake --build --preset bench >/dev/null
cmake --preset desktop >/dev/null && cmake --build --preset desktop >/dev/null
bin=build/bench/bench/desktop
if [ ! -x $bin/desktop_cost ]; then
    echo "the desktop edition is not built: install libsdl2-dev and fonts-pc"
    exit 0
fi
"$bin/paint_time"
"$bin/desktop_cost" build/desktop
bash bench/web/painter_cost.sh
