#!/usr/bin/env bash
# Builds fakecmd with the test settings (the fake format at full speed) and runs every test;
# then runs the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, and,
# when clang is there, gives each fuzzer a short run from the seeds in fuzz/corpus.
# Installs what the tests need and a fresh Debian machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS=${FUZZ_SECONDS:-20}  # per fuzzer

missing=()
pkg-config --exists vterm 2>/dev/null || missing+=(libvterm-dev)
command -v pkg-config >/dev/null || missing+=(pkg-config)
command -v clang++ >/dev/null || missing+=(clang)
command -v strace >/dev/null || missing+=(strace)  # the trace of the fake format's disk work
command -v man >/dev/null || missing+=(man-db)     # the package test looks up the man page
# The terminals of the real-terminal tests, and an X display, an xterm and a screenshot for one.
command -v tmux >/dev/null || missing+=(tmux)
command -v screen >/dev/null || missing+=(screen)
infocmp st-256color >/dev/null 2>&1 || missing+=(ncurses-term)  # st's terminfo entry
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v xterm >/dev/null || missing+=(xterm)
command -v xdotool >/dev/null || missing+=(xdotool)
command -v import >/dev/null || missing+=(imagemagick)
[ -d /usr/share/fonts/X11/misc ] || missing+=(xfonts-base)  # xterm's fixed font
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

echo "== Build and tests"
cmake -S . -B build/test -G Ninja -DFAKECMD_STEP_MS=0 -DFAKECMD_TESTS=ON
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j "$(nproc)" | tee build/test/ctest.log

echo "== The browser edition in headless Chromium"
tests/web/run.sh | tee build/test/web.log

echo "== The tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# LeakSanitizer cannot run in a program traced with ptrace or left without free descriptors, as
# some end-to-end tests do; and the program keeps what it allocates until it exits.
cmake -S . -B build/test-asan -G Ninja -DFAKECMD_STEP_MS=0 -DFAKECMD_SANITIZE=ON -DFAKECMD_TESTS=ON
cmake --build build/test-asan
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/test-asan --output-on-failure -j "$(nproc)"

run_fuzzers() {
    echo "== Fuzzers"
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DFAKECMD_STEP_MS=0 -DFAKECMD_FUZZ=ON \
        -DFAKECMD_TESTS=OFF
    cmake --build build/fuzz
    # The paths are absolute because session_fuzz runs each input in a directory of its own.
    shopt -s nullglob
    local out="$PWD/build/fuzz/out" fuzzer name
    for fuzzer in build/fuzz/fuzz/*_fuzz; do
        name=$(basename "$fuzzer")
        mkdir -p "$out/$name/corpus"
        # Inputs that once failed, then a short run from the seeds; new inputs go to build/.
        if [ -d "fuzz/regressions/$name" ]; then
            find "fuzz/regressions/$name" -type f -exec "$fuzzer" {} + 2>"$out/$name/regressions.log" ||
                { cat "$out/$name/regressions.log"; exit 1; }
        fi
        echo "$name: ${FUZZ_SECONDS}s"
        "$fuzzer" -max_total_time="$FUZZ_SECONDS" -timeout=10 -print_final_stats=1 \
            -artifact_prefix="$out/$name/" "$out/$name/corpus" "$PWD/fuzz/corpus/$name" \
            2>"$out/$name/fuzz.log" || { tail -n 60 "$out/$name/fuzz.log"; exit 1; }
        grep '^Done' "$out/$name/fuzz.log" || true
    done
}

if command -v clang++ >/dev/null; then
    run_fuzzers
else
    echo "== Fuzzers skipped: no clang"
fi

{ grep -E '^# (pass|fail|skipped) ' build/test/web.log || grep SKIPPED build/test/web.log || true; } |
    tr '\n' ' ' | sed 's/^/browser tests: /; s/ $/\n/'
# The result of the main test run, last, where it is easy to find.
grep -E 'tests passed|tests failed out of' build/test/ctest.log | tail -n 1
