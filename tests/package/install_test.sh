#!/usr/bin/env bash
# `cmake --install` into a prefix, then the uninstall target, with a cpack run in between (cpack
# rewrites install_manifest.txt with the package's own paths): afterwards nothing of fakecmd is
# left under the prefix, and the uninstall names nothing outside it.
#
#     install_test.sh CMAKE CPACK BUILD_DIR
set -uo pipefail

cmake=$1 cpack=$2 build=$3

fail() {
    echo "FAILED: $*"
    exit 1
}

work=$(mktemp -d /tmp/fakecmd-install.XXXXXX)
list="$build/fakecmd_installed.txt"
# A list left by the developer's own install of this build is put back afterwards.
[ ! -e "$list" ] || cp -p "$list" "$work/kept-list"
cleanUp() {
    local status=$?
    rm -f "$list"
    [ ! -e "$work/kept-list" ] || mv "$work/kept-list" "$list"
    rm -rf "$work"
    exit "$status"
}
trap cleanUp EXIT
trap 'exit 1' HUP INT TERM

prefix="$work/prefix"
echo "== cmake --install --prefix $prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install"; }
for f in bin/fakecmd share/man/man6/fakecmd.6.gz share/doc/fakecmd/copyright; do
    [ -e "$prefix/$f" ] || fail "$f was not installed"
done

echo "== cpack"
(cd "$build" && "$cpack" -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }

outside=$(grep -v "^$prefix/" "$list")
[ -z "$outside" ] || fail "the uninstall would remove files outside the prefix: $outside"

echo "== uninstall"
"$cmake" --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 ||
    { cat "$work/uninstall.log"; fail "the uninstall target"; }
left=$(find "$prefix" -name 'fakecmd*')
[ -z "$left" ] || fail "left behind: $left"
[ ! -e "$list" ] || fail "the list of the install is still there"
echo "install test passed"
