#!/usr/bin/env bash
# The Windows window's benchmark (bench/page.sh runs this after bench/run.sh): builds the
# windows-bench preset (fakecmd-desktop.exe and its Wine prefix) and the desktop preset, then
# measures both idle at the prompt (window_idle.sh). Every figure in the one line format of
# bench/figures.h.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset windows-bench >/dev/null && cmake --build --preset windows-bench >/dev/null
cmake --preset desktop >/dev/null && cmake --build --preset desktop >/dev/null
if [ ! -x build/desktop/fakecmd-desktop ]; then
    echo "the desktop edition is not built: install libsdl2-dev and fonts-pc"
    exit 0
fi
bash bench/windows/window_idle.sh build/windows-bench/fakecmd-desktop.exe \
    build/desktop/fakecmd-desktop build/windows-bench/wine-desktop
