#!/usr/bin/env bash
# Builds fakecmd with the test settings (the fake format at full speed) and runs every test.
# Installs what the tests need and a fresh Debian machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
pkg-config --exists vterm 2>/dev/null || missing+=(libvterm-dev)
command -v pkg-config >/dev/null || missing+=(pkg-config)
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B build/test -G Ninja -DFAKECMD_STEP_MS=0
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j "$(nproc)"
