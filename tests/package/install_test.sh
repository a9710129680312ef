#!/usr/bin/env bash
# `cmake --install` into a prefix, then the uninstall target, the first time with a cpack run in
# between (cpack rewrites install_manifest.txt with the package's own paths): afterwards the
# prefix is as it was before, to the folder, the link and the permission: the folders the
# install made are gone, those that were there stay, and the uninstall names nothing outside the
# prefix. Each prefix below is laid out in its own way before the install.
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

# The prefixes, each made by a function of the prefix's path.
no_prefix() { :; }
# As Debian's base-files lays out /usr/local: share/man there, man a link to it, no man6 or doc.
debian_usr_local() {
    mkdir -p "$1"/{bin,etc,games,include,lib,sbin,share/man,src}
    ln -s share/man "$1/man"
    chmod 2775 "$1/share/man"
}
# Folders the install also uses, already holding another program's files.
shared_folders() {
    mkdir -p "$1/bin" "$1/share/man/man6" "$1/share/doc/other"
    echo other >"$1/bin/other"
    echo other >"$1/share/man/man6/other.6"
    echo other >"$1/share/doc/other/copyright"
    chmod 0700 "$1/share/doc"
}

# Every entry under the prefix with its kind, permissions and link target; "absent" for none.
snapshot() {
    if [ -e "$1" ]; then
        (cd "$1" && find . -printf '%y %m %p %l\n' | LC_ALL=C sort)
    else
        echo absent
    fi
}

# Installs, makes the package where `package` is true, uninstalls; `times` installs one over
# another first.
install_and_uninstall() {
    local prefix=$1 times=$2 package=$3 i
    for ((i = 0; i < times; i++)); do
        "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
            { cat "$work/install.log"; fail "cmake --install"; }
    done
    for f in bin/fakecmd share/man/man6/fakecmd.6.gz share/doc/fakecmd/copyright; do
        [ -e "$prefix/$f" ] || fail "$f was not installed"
    done
    if $package; then
        (cd "$build" && "$cpack" -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 ||
            { cat "$work/cpack.log"; fail "cpack"; }
    fi
    outside=$(grep -v "^$prefix/" "$list")
    [ -z "$outside" ] || fail "the uninstall would remove what is outside the prefix: $outside"
    "$cmake" --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 ||
        { cat "$work/uninstall.log"; fail "the uninstall target"; }
    [ ! -e "$list" ] || fail "the list of the install is still there"
}

package=true
for layout in no_prefix debian_usr_local shared_folders; do
    for times in 1 2; do
        echo "== $layout, installed $times time(s)"
        prefix="$work/$layout-$times/prefix"
        mkdir -p "$(dirname "$prefix")"
        "$layout" "$prefix"
        before=$(snapshot "$prefix")
        install_and_uninstall "$prefix" "$times" "$package"
        package=false
        after=$(snapshot "$prefix")
        [ "$before" = "$after" ] ||
            fail "$layout is not as it was: $(diff <(echo "$before") <(echo "$after"))"
    done
done
echo "install test passed"
