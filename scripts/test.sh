#!/usr/bin/env bash
# Builds fakecmd with the test settings (the fake format at full speed) and runs every test;
# then runs the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, and,
# when clang is there, gives each fuzzer a short run from the seeds in fuzz/corpus; last, builds
# the benchmarks and runs each once. Installs what the tests need and a fresh Debian machine
# lacks. Where CI is set, a suite that cannot run fails the run; elsewhere it is skipped with the
# reason, and the closing summary counts the skipped ones.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS=${FUZZ_SECONDS:-20}  # per fuzzer

# What the tests need beyond the README's set-up line, one package a line with what it is for.
# They are installed in ONE apt-get call, so that the resolver weighs the whole set: installed
# one by one, xterm's luit breaks the x11-utils that Chromium needs. Add new needs here.
test_packages=(
    libgtest-dev # GoogleTest
    pkg-config   # finds libvterm
    libvterm-dev # the end-to-end tests read the program's terminal through libvterm
    clang        # the fuzzers
    strace       # the trace of the fake format's disk work
    man-db       # the package test looks up the man page
    lintian      # the package test checks the .deb
    dpkg-dev     # dpkg-shlibdeps, the package's Depends
    file         # CPack picks the binaries for dpkg-shlibdeps with it
    # The real-terminal tests: the terminals, and an X display, an xterm and a screenshot for one.
    tmux
    screen
    ncurses-term # st's and screen's terminfo entries
    xvfb
    xterm
    xdotool
    imagemagick # import, the screenshot
    xfonts-base # xterm's fixed font
    # The real-terminal matrix: each terminal program, and st's font.
    stterm
    rxvt-unicode
    mlterm
    xfce4-terminal # a VTE terminal
    konsole
    kitty
    fonts-dejavu-core
    # The browser edition and its tests.
    chromium
    emscripten
    node-acorn
    npm
    fonts-pc # the VGA font the page's glyphs are made from (its unit tests read it too)
    # The benchmarks, built and run once each.
    libbenchmark-dev
    # The Windows edition: cross-built with MinGW-w64, its tests (GoogleTest built from its
    # sources for Windows) run under Wine.
    g++-mingw-w64-x86-64-posix
    mingw-w64-tools
    googletest
    wine
    wine64
)
source scripts/install-packages.sh
install_packages "${test_packages[@]}" || {
    [ -z "${CI:-}" ] || exit 1
    echo "== Going on without them: the suites that need them report themselves skipped"
}

# What did not run, for the closing summary. Where CI is set, a suite that cannot run fails the
# run instead: a skip there would pass for a pass.
skipped=()
suite_skipped() {
    if [ -n "${CI:-}" ]; then
        echo "FAILED: $1 did not run, and CI is set" >&2
        exit 1
    fi
    echo "== Skipped: $1"
    skipped+=("$1")
}
# The tests a ctest log lists as skipped; each says why in its output above.
note_ctest_skips() {
    local test
    while read -r test; do
        suite_skipped "ctest test $test (its output says why and what to install)"
    done < <(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\).* (Skipped)$/\1/p' "$1")
}
report_skipped() {
    echo "${#skipped[@]} suites skipped"
    ((${#skipped[@]} == 0)) || printf '  %s\n' "${skipped[@]}"
}
jobs=$(($(nproc) < 8 ? $(nproc) : 8)) # a machine shared with others gets at most 8

echo "== Build and tests"
cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs" | tee build/test/ctest.log
note_ctest_skips build/test/ctest.log

echo "== The browser edition in headless Chromium"
tests/web/run.sh | tee build/test/web.log
note_ctest_skips build/test/web.log
if grep -q '^SKIPPED: ' build/test/web.log; then
    suite_skipped "$(sed -n 's/^SKIPPED: //p' build/test/web.log)"
fi

echo "== The Windows edition, cross-built, and its tests under Wine"
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
    CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs \
        cmake --workflow --preset windows-test | tee build/windows-test.log
    note_ctest_skips build/windows-test.log
    cmake --workflow --preset windows >/dev/null
    echo "The Windows .zip: $(ls build/windows/package/*.zip)"
else
    suite_skipped "the Windows edition: no MinGW-w64 or Wine (install g++-mingw-w64-x86-64-posix wine wine64)"
fi

echo "== The tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# LeakSanitizer cannot run in a program traced with ptrace or left without free descriptors, as
# some end-to-end tests do; and the program keeps what it allocates until it exits.
cmake --preset asan
cmake --build --preset asan -j "$jobs"
# The sanitizers' runtime reads /proc at start, so the runs without /proc are the plain build's;
# and it brings an allocator of its own and reserves a vast address space, so the runs that take
# memory away (a failing allocator, ulimit -v) are the plain build's too.
ctest --preset asan -j "$jobs" -E 'WithoutProc|MemoryRunsOut' | tee build/test-asan/ctest.log
note_ctest_skips build/test-asan/ctest.log

# One fuzzer: a short run from the seeds; new inputs go to build/. The paths are absolute
# because session_fuzz runs each input in a directory of its own.
fuzz_one() {
    local fuzzer=$1 name out
    name=$(basename "$fuzzer")
    out="$PWD/build/fuzz/out/$name"
    mkdir -p "$out/corpus"
    "$fuzzer" -max_total_time="$FUZZ_SECONDS" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$out/" "$out/corpus" "$PWD/fuzz/corpus/$name" \
        2>"$out/fuzz.log" || { tail -n 60 "$out/fuzz.log"; return 1; }
    echo "$name: ${FUZZ_SECONDS}s, $(grep '^Done' "$out/fuzz.log")"
}

# The fuzzers run side by side, each for FUZZ_SECONDS: the wait is one fuzzer's, not all of
# theirs in a row.
run_fuzzers() {
    echo "== Fuzzers"
    cmake --preset fuzz
    cmake --build --preset fuzz -j "$jobs"
    shopt -s nullglob
    local fuzzer pids=() failed=0 pid
    for fuzzer in build/fuzz/fuzz/*_fuzz; do
        fuzz_one "$fuzzer" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    ((failed == 0)) || exit 1
}

if command -v clang++ >/dev/null; then
    run_fuzzers
else
    suite_skipped "the fuzzers: no clang (install clang)"
fi

echo "== The benchmarks, each run once (a smoke test: figures on a shared machine move)"
bench/run.sh

{ grep -E '^# (pass|fail|skipped) ' build/test/web.log || grep SKIPPED build/test/web.log || true; } |
    tr '\n' ' ' | sed 's/^/browser tests: /; s/ $/\n/'
# The result of the main test run and what did not run, last, where it is easy to find.
grep -E 'tests passed|tests failed out of' build/test/ctest.log | tail -n 1
report_skipped
