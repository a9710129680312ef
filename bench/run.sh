#!/usr/bin/env bash
# Builds fakecmd's benchmarks (Release, the fake format at full speed) in build/bench and runs
# them all, printing their tables; with --build-only it only builds them. Other arguments go to
# cmake at configure time.
# Installs Google Benchmark (libbenchmark-dev) and pkg-config when they are missing; ncurses, the
# yardstick, comes with the README's set-up line.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/install-packages.sh
install_packages libbenchmark-dev pkg-config libncurses-dev

build_only=false
if [ "${1:-}" = --build-only ]; then
    build_only=true
    shift
fi
cmake --preset bench "$@" >/dev/null
cmake --build --preset bench
cmake --preset windows-bench >/dev/null
cmake --build --preset windows-bench
! $build_only || exit 0

bin=build/bench/bench
section() { printf '\n==== %s ====\n' "$1"; }

section "1. Terminal output economy"
"$bin/output_economy"
section "2. Render time by kind of frame"
"$bin/render_time"
section "3. Bytes per typed character"
"$bin/typing_bytes"
section "4. Disk work"
(cd build/bench && ./bench/disk_touch)
section "5. Start-up and memory"
"$bin/startup_memory"
section "6. Scale"
"$bin/scale"
section "7. The terminal around the work: a whole FORMAT, redirected runs, a 10 MB line"
"$bin/terminal_cost"
section "8. The Windows edition under Wine: size of fakecmd.exe, start-up"
sh build/windows-bench/windows_startup.sh
