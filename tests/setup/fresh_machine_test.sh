#!/usr/bin/env bash
# The README's run command on a machine that has the compilers but none of the test
# dependencies: pkg-config is given no data, so libvterm is unknown to it. The program must
# still configure, build and answer; asking for the tests must stop at configure, naming
# libvterm and how to get it. A user's build makes no warning an error: it is built here with a
# warning the code does not keep clean (-Wsign-conversion, as a newer compiler's new warning would
# be), and must build all the same.
# Usage: fresh_machine_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
export PKG_CONFIG_LIBDIR="$work/no-pkg-config-data"
export PKG_CONFIG_PATH=""

cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS=-Wsign-conversion >"$work/configure.log"
if grep -q -e '-Werror' "$work/build/compile_commands.json"; then
    echo "the user's build makes warnings errors:"
    grep -m 1 -e '-Werror' "$work/build/compile_commands.json"
    exit 1
fi
cmake --build "$work/build" >"$work/build.log" || { tail -n 30 "$work/build.log"; exit 1; }
grep -q "warning:" "$work/build.log" ||
    { echo "-Wsign-conversion gave no warning: the check above proves nothing"; exit 1; }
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
