#!/usr/bin/env bash
# The README's run command on a machine that has the compilers but none of the test
# dependencies: pkg-config is given no data, so libvterm is unknown to it. The program must
# still configure, build and answer; asking for the tests must stop at configure, naming
# libvterm and how to get it.
# Usage: fresh_machine_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
export PKG_CONFIG_LIBDIR="$work/no-pkg-config-data"
export PKG_CONFIG_PATH=""

cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$work/configure.log"
cmake --build "$work/build" >"$work/build.log"
version=$("$work/build/fakecmd" --version)
version=${version%%$'\n'*} # the first line; the second is the copyright
[ "$version" = "fakecmd $(sed -n 's/^project(fakecmd VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")" ] ||
    { echo "unexpected version: $version"; exit 1; }

if cmake -S "$source_dir" -B "$work/tests" -G Ninja -DFAKECMD_TESTS=ON >"$work/tests.log" 2>&1; then
    echo "configure with the tests succeeded without libvterm"
    exit 1
fi
grep -q "need libvterm" "$work/tests.log" || { cat "$work/tests.log"; exit 1; }
grep -q "apt-get install libvterm-dev" "$work/tests.log" || { cat "$work/tests.log"; exit 1; }
rm -rf "$work"
echo "fresh machine: builds without test dependencies, and names libvterm when tests are asked for"
