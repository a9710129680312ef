#!/usr/bin/env bash
# The Debian package end to end: cpack makes the .deb from the build directory, lintian finds
# nothing to say about it, dpkg installs it, the installed fakecmd runs from PATH in a
# pseudo-terminal to the prompt and "*Break*", man finds its page, and dpkg removes the package
# again whatever happened.
#
#     package_test.sh CPACK BUILD_DIR INSTALLED_TEST LINT
#
# LINT is what lintian must say nothing about: all, unfortified (all but the note on missing
# fortified calls, for a build that cannot have them) or none (lintian is not run).
#
# Exits 77 (skipped) unless run as root on a Debian system with dpkg, and when the machine already
# has a fakecmd of its own that the test would replace or remove; fails there instead where CI
# is set.
set -uo pipefail

cpack=$1 build=$2 installed_test=$3 lint=$4

# Where CI is set, a test that cannot run fails instead.
skip() {
    [ -z "${CI:-}" ] || fail "cannot run, and CI is set: $*"
    echo "skipped: $*"
    exit 77
}
fail() {
    echo "FAILED: $*"
    exit 1
}

[ "$(id -u)" -eq 0 ] || skip "needs root to install the package"
[ -r /etc/debian_version ] && command -v dpkg >/dev/null || skip "not a Debian system with dpkg"
status=$(dpkg-query -W -f='${db:Status-Status}' fakecmd 2>/dev/null)
[ -z "$status" ] || [ "$status" = not-installed ] || skip "a fakecmd package is already known to dpkg ($status)"
for f in /usr/bin/fakecmd /usr/share/man/man6/fakecmd.6 /usr/share/man/man6/fakecmd.6.gz; do
    [ ! -e "$f" ] || skip "$f already exists"
done
command -v man >/dev/null || fail "man is missing: the man-db package is needed"
if [ "$lint" != none ] && ! command -v lintian >/dev/null; then
    [ -z "${CI:-}" ] || fail "lintian is missing: install the lintian package"
    skip "lintian is missing: install the lintian package"
fi

# One package test at a time on this machine: a lock on dpkg's directory, which leaves no file.
exec 9</var/lib/dpkg
flock 9

work=$(mktemp -d /tmp/fakecmd-package.XXXXXX)
installed=0
cleanUp() {
    local status=$?
    if ((installed)); then
        echo "== dpkg -r"
        if ! dpkg -r fakecmd >"$work/remove.log" 2>&1; then
            cat "$work/remove.log"
            echo "FAILED: dpkg -r"
            status=1
        fi
        if [ -e /usr/bin/fakecmd ]; then
            echo "FAILED: /usr/bin/fakecmd is still there after dpkg -r"
            status=1
        fi
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanUp EXIT
trap 'exit 1' HUP INT TERM

echo "== cpack"
(cd "$build" && "$cpack" -G DEB -B "$work") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/fakecmd_*.deb)
[ -f "${debs[0]}" ] && [ ${#debs[@]} -eq 1 ] || { cat "$work/cpack.log"; fail "cpack made no single fakecmd_*.deb"; }
deb=${debs[0]}
echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Section) / $(dpkg-deb -f "$deb" Depends)"
[ "$(dpkg-deb -f "$deb" Package)" = fakecmd ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = misc ] || fail "section"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependency on libc6"

# The terminal program installs without X: nothing of the desktop edition reaches its package.
if dpkg-deb -f "$deb" Depends | grep -qi sdl; then fail "the fakecmd package depends on SDL"; fi
dpkg-deb -c "$deb" >"$work/contents.txt" || fail "dpkg-deb -c"
if grep -q desktop "$work/contents.txt"; then fail "the fakecmd package holds the desktop edition"; fi
# The desktop edition's package, where the build has it: its files.
packages=("$deb")
desktop_debs=("$work"/fakecmd-desktop_*.deb)
if [ -f "${desktop_debs[0]}" ]; then
    desktop_deb=${desktop_debs[0]}
    packages+=("$desktop_deb")
    echo "$(basename "$desktop_deb"): $(dpkg-deb -f "$desktop_deb" Depends)"
    dpkg-deb -c "$desktop_deb" >"$work/desktop-contents.txt" || fail "dpkg-deb -c"
    for f in usr/bin/fakecmd-desktop usr/share/applications/fakecmd-desktop.desktop \
        usr/share/icons/hicolor/scalable/apps/fakecmd-desktop.svg \
        usr/share/man/man6/fakecmd-desktop.6.gz usr/share/doc/fakecmd-desktop/copyright; do
        grep -q " \./$f\$" "$work/desktop-contents.txt" || fail "fakecmd-desktop lacks /$f"
    done
fi

if [ "$lint" = none ]; then
    echo "== lintian: not run on the package of a sanitizer build, which is not one to ship"
else
    echo "== lintian"
    # Every tag counts, down to the pedantic ones: a package that lintian has anything to say
    # about fails.
    unfortified=()
    [ "$lint" = all ] || unfortified=(--suppress-tags hardening-no-fortify-functions)
    for package in "${packages[@]}"; do
        lintian --allow-root --display-info --display-experimental --pedantic "${unfortified[@]}" \
            "$package" >"$work/lintian.log" 2>&1
        lintian_status=$?
        if [ -s "$work/lintian.log" ] || [ "$lintian_status" -ne 0 ]; then
            cat "$work/lintian.log"
            fail "lintian reported on $(basename "$package") (status $lintian_status)"
        fi
    done
fi

echo "== dpkg -i"
installed=1
# Re-include the man page, in case this system's dpkg is set up to leave man pages out.
dpkg -i --path-include='/usr/share/man/man6/fakecmd.6*' "$deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "dpkg -i"; }
[ -x /usr/bin/fakecmd ] || fail "/usr/bin/fakecmd is not installed"

echo "== the installed fakecmd in a pseudo-terminal"
# PATH with the system's directories only, so that /usr/bin/fakecmd is the one that runs.
PATH=/usr/bin:/bin "$installed_test" --gtest_brief=1 || fail "the installed fakecmd"

echo "== man -w fakecmd"
page=$(man -w fakecmd) || fail "man does not find the page"
echo "$page"
[ "$page" = /usr/share/man/man6/fakecmd.6.gz ] || [ "$page" = /usr/share/man/man6/fakecmd.6 ] ||
    fail "man found $page, not the installed page"
echo "package test passed"
