#!/usr/bin/env bash
# The browser edition's tests: builds the page at pace 0 (the fake format at full speed) and runs
# it in headless Chromium through puppeteer-core. Installs Chromium and what the build needs
# when they are missing; reports the tests skipped only when they cannot be installed.
set -uo pipefail
cd "$(dirname "$0")/../.."

skip() {
    echo "SKIPPED: browser tests: $*"
    exit 0
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt_install() {
    { $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq &&
        DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$@"; } \
        >/dev/null 2>&1
}

chromium=${CHROMIUM_PATH:-$(command -v chromium || true)}
if [ -z "$chromium" ]; then
    apt_install chromium || skip "Chromium cannot be installed"
    chromium=$(command -v chromium) || skip "Chromium cannot be installed"
fi
missing=()
command -v em++ >/dev/null || missing+=(emscripten)
[ -d /usr/share/nodejs/acorn ] || missing+=(node-acorn)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
    apt_install "${missing[@]}" || skip "Emscripten cannot be installed (${missing[*]})"
fi

site=build/web-test
FAKECMD_STEP_MS=0 FAKECMD_WEB_OUT=$site scripts/build-web.sh || exit 1
CHROMIUM_PATH=$chromium FAKECMD_WEB_SITE=$PWD/$site \
    node --test tests/web/browser_test.mjs
