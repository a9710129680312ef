#!/usr/bin/env bash
# Builds the browser edition into build/web/: the fake prompt and console services compiled to
# WebAssembly with Emscripten, the page, and the terminal it runs in (xterm.js, from web/'s npm
# lock file). Serving build/web/ with any static file server runs it; nothing is loaded from
# another site. Installs Emscripten and the npm packages when they are missing.
#
#   FAKECMD_STEP_MS=0 scripts/build-web.sh   the fake format at full speed (the tests' build)
#   FAKECMD_WEB_OUT=dir                        somewhere else than build/web
set -euo pipefail
cd "$(dirname "$0")/.."

STEP_MS=${FAKECMD_STEP_MS:-20}
OUT=${FAKECMD_WEB_OUT:-build/web}
OBJ="$OUT.obj"
JOBS=${JOBS:-8}

source scripts/install-packages.sh
# Emscripten's JS optimizer needs acorn; npm brings the pinned packages.
install_packages emscripten node-acorn npm
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The browser tests need puppeteer-core too; it never downloads a browser of its own.
if [ ! -f web/node_modules/.package-lock.json ] ||
    [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    (cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

# The core of the terminal program without its Linux terminal and keyboard, and the web host.
sources=(platform/renderer.cpp platform/key_decoder.cpp platform/glyphs.cpp platform/files.cpp)
for file in console/*.cpp prompt/*.cpp web/*.cpp; do
    [ "$file" = console/terminal_host.cpp ] || sources+=("$file")
done

flags=(-std=c++20 -O2 -I. -include web/cxx20_shim.h -DFAKECMD_STEP_MS="$STEP_MS" -fexceptions
    -Wall -Wextra -Wpedantic -Wshadow -Werror)
# A failure report names the call in the fake prompt by its return address; keep every such
# call a real call, as the terminal program does.
prompt_flags=(-fno-optimize-sibling-calls -fno-inline-functions)

mkdir -p "$OBJ" "$OUT"
export OBJ
export FLAGS="${flags[*]}" PROMPT_FLAGS="${prompt_flags[*]}"
printf '%s\n' "${sources[@]}" | xargs -P "$JOBS" -I{} bash -c '
    source=$1; object="$OBJ/${source//\//_}.o"; extra=""
    [[ $source == prompt/* ]] && extra=$PROMPT_FLAGS
    em++ $FLAGS $extra -c "$source" -o "$object"' _ {}

objects=()
for file in "${sources[@]}"; do objects+=("$OBJ/${file//\//_}.o"); done

# Asyncify lets the core's blocking key reads and pacing sleeps give the page control back.
# The offset converter makes return addresses (the failure report's address) known in wasm.
em++ "${objects[@]}" -o "$OUT/fakecmd.js" -O2 -fexceptions \
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 \
    -sMODULARIZE -sEXPORT_NAME=createFakecmd -sENVIRONMENT=web \
    -sEXIT_RUNTIME -sALLOW_MEMORY_GROWTH -sUSE_OFFSET_CONVERTER \
    -sEXPORTED_RUNTIME_METHODS=FS

cp web/index.html web/page.js web/page.css "$OUT/"
cp web/node_modules/@xterm/xterm/lib/xterm.js web/node_modules/@xterm/xterm/css/xterm.css "$OUT/"
echo "built $OUT (step ${STEP_MS} ms)"
