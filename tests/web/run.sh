#!/usr/bin/env bash
# The browser edition's tests: builds the page at pace 0 (the fake format at full speed) and as it
# ships (for the tests of its pace), runs the pure unit tests as its WebAssembly under Node.js,
# and runs the page in headless Chromium through puppeteer-core. Installs Chromium and what the
# build needs when they are missing; reports the tests skipped only when they cannot be installed.
set -uo pipefail
cd "$(dirname "$0")/../.."

# Where CI is set, tests that cannot run fail the run; elsewhere they report themselves skipped.
skip() {
    if [ -n "${CI:-}" ]; then
        echo "FAILED: browser tests cannot run: $*" >&2
        exit 1
    fi
    echo "SKIPPED: browser tests: $*"
    exit 0
}

source scripts/install-packages.sh
packages=(emscripten node-acorn npm fonts-pc libgtest-dev)
[ -n "${CHROMIUM_PATH:-}" ] || packages+=(chromium)
install_packages "${packages[@]}" || skip "cannot install ${packages[*]} (apt's messages are above)"
chromium=${CHROMIUM_PATH:-$(command -v chromium)} || skip "no chromium (install chromium)"

site=build/web-test
{ cmake --preset web-test >/dev/null && cmake --build --preset web-test; } || exit 1
# The page as it ships, for the tests of its pace.
shipped=build/web
{ cmake --preset web >/dev/null && cmake --build --preset web; } || exit 1
# The pure unit tests, as the page's WebAssembly, under Node.js.
ctest --preset web || exit 1
# puppeteer-core, pinned in the lock file; it never downloads a browser of its own.
web=hosts/web
if [ ! -f $web/node_modules/.package-lock.json ] ||
    [ $web/package-lock.json -nt $web/node_modules/.package-lock.json ]; then
    (cd $web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) || exit 1
fi
CHROMIUM_PATH=$chromium FAKECMD_WEB_SITE=$PWD/$site FAKECMD_WEB_SHIPPED=$PWD/$shipped \
    node --test tests/web/browser_test.mjs
