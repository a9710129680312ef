#!/usr/bin/env bash
# Builds fakecmd with the test settings (the fake format at full speed) and runs every test: the
# native tests, the browser edition's, the Windows edition's under Wine, the whole suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, and, when clang is there, a short run of
# each fuzzer from the seeds in fuzz/corpus. These suites run side by side as far as the machine's
# processors and memory allow (one after the other on two processors), each with its log in
# build/logs/; last, alone so that nothing else takes their time, the benchmarks run once each.
# Installs what the tests need and a fresh Debian machine lacks. Where CI is set, a suite that
# cannot run fails the run; elsewhere it is skipped with the reason, and the closing summary
# counts the skipped ones.
#
# Environment: FUZZ_SECONDS (per fuzzer, default 20); TEST_SUITES (the suites to run, by name,
# default all); TEST_SUITES_AT_ONCE (how many run side by side; by default one for every two
# processors, as far as the memory allows).
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS=${FUZZ_SECONDS:-20} # per fuzzer

# What the tests need beyond the README's set-up line, one package a line with what it is for.
# They are installed in ONE apt-get call, so that the resolver weighs the whole set: installed
# one by one, xterm's luit breaks the x11-utils that Chromium needs. Add new needs here.
test_packages=(
    libgtest-dev # GoogleTest
    pkg-config   # finds libvterm
    libvterm-dev # the end-to-end tests read the program's terminal through libvterm
    clang        # the fuzzers
    clang-format # the check that the sources are formatted as .clang-format says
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
    alacritty
    fonts-dejavu-core
    # The desktop edition and its tests: SDL2, and a desktop of its own to run it on.
    libsdl2-dev
    openbox        # the window manager, so that full screen and the close button work as on a desktop
    x11-xkb-utils  # setxkbmap, for the German layout's AltGr and dead keys
    # The browser edition and its tests.
    chromium
    emscripten
    node-acorn
    npm
    fonts-pc # the VGA font the glyphs of the page and the desktop edition are made from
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

jobs=$(($(nproc) < 8 ? $(nproc) : 8)) # a machine shared with others gets at most 8
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs
logs=build/logs # the last run's: each suite's log, kept until the next run
rm -rf "$logs"
mkdir -p "$logs"

# A build in a suite: at the lowest priority, so that the tests that run meanwhile in the other
# suites, some of which wait for a screen within a time, always get the processor first.
build() { nice -n 19 "$@"; }

# ---- The suites -------------------------------------------------------------------------------
# A suite is a function suite_NAME, run in a subshell with `set -euo pipefail`, its output in
# build/logs/NAME.log; it fails by failing a command. One that cannot run here calls
# `cannot_run "why (install what)"`. The tests a ctest run in its log reports skipped are found
# there and counted. To add a suite: write its function, and add its name to `suites` (longest
# first, so that the longest starts first), or to `timed_suites` when it measures time, so that
# it runs alone once the others have ended.

# The suite cannot run here: a failure where CI is set, else a skip with the reason.
cannot_run() {
    echo "$*" >"$logs/$suite.cannot-run"
    echo "CANNOT RUN: $*"
    exit 0
}

suite_native() {
    cmake --preset test
    build cmake --build --preset test
    ctest --preset test
}

# The browser edition in headless Chromium.
suite_web() {
    tests/web/run.sh | tee "$logs/web.out"
    if grep -q '^SKIPPED: ' "$logs/web.out"; then
        cannot_run "$(sed -n 's/^SKIPPED: //p' "$logs/web.out")"
    fi
}

# The Windows edition, cross-built, its tests under Wine, and its .zip.
suite_windows() {
    command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null ||
        cannot_run "no MinGW-w64 or Wine (install g++-mingw-w64-x86-64-posix wine wine64)"
    cmake --preset windows-test
    build cmake --build --preset windows-test
    ctest --preset windows-test
    # The shipped .zip's build, with its warnings as errors as every build here has them.
    cmake --preset windows -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    build cmake --build --preset windows
    cpack --preset windows
    echo "The Windows .zip: $(ls build/windows/package/*.zip)"
}

# LeakSanitizer cannot run in a program traced with ptrace or left without free descriptors, as
# some end-to-end tests do; and the program keeps what it allocates until it exits. The
# sanitizers' runtime reads /proc at start, so the runs without /proc are the plain build's; and
# it brings an allocator of its own and reserves a vast address space, so the runs that take
# memory away (a failing allocator, ulimit -v) are the plain build's too. Its check of the
# type behind a virtual call the first time takes a descriptor of its own (a pipe, to see that
# the object's memory is there), so the runs that take every descriptor away are the plain
# build's as well. The tests of the build itself (a fresh build of the program without the test
# dependencies, the package, the install) check no code the sanitizers could, and run in the
# native suite.
suite_asan() {
    cmake --preset asan
    build cmake --build --preset asan
    ctest --preset asan -E 'WithoutProc|MemoryRunsOut|NoFreeDescriptor|^fresh_machine_build$|^package_deb$|^install_uninstall$'
}

# Each fuzzer for FUZZ_SECONDS, side by side, from the seeds; new inputs go to build/. The paths
# are absolute because session_fuzz runs each input in a directory of its own. They run at the
# lowest priority, as they take what processor time they get.
suite_fuzz() {
    command -v clang++ >/dev/null || cannot_run "no clang (install clang)"
    cmake --preset fuzz
    build cmake --build --preset fuzz
    shopt -s nullglob
    local fuzzer pids=() failed=0 pid
    for fuzzer in build/fuzz/fuzz/*_fuzz; do
        fuzz_one "$fuzzer" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    ((failed == 0))
}
fuzz_one() {
    local fuzzer=$1 name out
    name=$(basename "$fuzzer")
    out="$PWD/build/fuzz/out/$name"
    mkdir -p "$out/corpus"
    nice -n 19 "$fuzzer" -max_total_time="$FUZZ_SECONDS" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$out/" "$out/corpus" "$PWD/fuzz/corpus/$name" \
        2>"$out/fuzz.log" || { tail -n 60 "$out/fuzz.log"; return 1; }
    echo "$name: ${FUZZ_SECONDS}s, $(grep '^Done' "$out/fuzz.log")"
}

# The benchmarks' builds, with the others; their runs come last, alone.
suite_bench_build() {
    bench/run.sh --build-only
}

# Each benchmark once: a smoke test, as figures on a shared machine move.
suite_benchmarks() {
    bench/run.sh
}

suites=(native windows asan web fuzz bench_build)
timed_suites=(benchmarks)

# ---- The runner -------------------------------------------------------------------------------

if [ -n "${TEST_SUITES:-}" ]; then
    read -r -a chosen <<<"$TEST_SUITES"
    keep() {
        local name
        for name in "${chosen[@]}"; do [ "$name" = "$1" ] && return 0; done
        return 1
    }
    picked=()
    for suite in "${suites[@]}"; do keep "$suite" && picked+=("$suite"); done
    suites=("${picked[@]}")
    picked=()
    for suite in "${timed_suites[@]}"; do keep "$suite" && picked+=("$suite"); done
    timed_suites=("${picked[@]}")
fi

# Side by side, as many as the memory holds (a build with its compilers, or a browser, takes up to
# about 2 GB) and one for every two processors: the end-to-end tests talk to the program a byte at
# a time, and any work that keeps the processors busy beside them, even at the lowest priority,
# makes them several times slower; on two processors, suites side by side took longer in all
# than one after the other.
available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
by_memory=$((available_kb / (2 * 1024 * 1024)))
by_processors=$(($(nproc) / 2))
at_once=${TEST_SUITES_AT_ONCE:-$((by_memory < by_processors ? by_memory : by_processors))}
((at_once >= 1)) || at_once=1

skipped=() failed=()
declare -A began=() pid_of=()

# The tests a ctest log lists as skipped; each says why in the log.
note_ctest_skips() {
    local test tests
    mapfile -t tests <<<"$(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\).* (Skipped)$/\1/p' "$1")"
    for test in "${tests[@]}"; do
        [ -z "$test" ] || skipped+=("$2: ctest test $test (its log, $1, says why and what to install)")
    done
}

start_suite() {
    local name=$1
    rm -f "$logs/$name.cannot-run"
    (
        suite=$name
        set -euo pipefail
        "suite_$name"
    ) >"$logs/$name.log" 2>&1 </dev/null &
    pid_of[$!]=$name
    began[$name]=$SECONDS
    echo "== $name: started ($logs/$name.log)"
}

# Reports the suite that ended with `status`; a failing one shows the end of its log.
end_suite() {
    local name=$1 status=$2 took
    took=$((SECONDS - began[$name]))
    took="$((took / 60))m$((took % 60))s"
    if ((status != 0)); then
        echo "== $name: FAILED after $took (exit $status); the end of $logs/$name.log:"
        tail -n 80 "$logs/$name.log" | sed 's/^/    /'
        failed+=("$name")
    elif [ -e "$logs/$name.cannot-run" ]; then
        echo "== $name: cannot run: $(cat "$logs/$name.cannot-run")"
        if [ -n "${CI:-}" ]; then
            failed+=("$name (cannot run, and CI is set)")
        else
            skipped+=("$name: $(cat "$logs/$name.cannot-run")")
        fi
    else
        echo "== $name: passed in $took"
    fi
    note_ctest_skips "$logs/$name.log" "$name"
}

# Waits for any one running suite to end, and reports it.
wait_one() {
    local ended status=0
    wait -n -p ended || status=$?
    end_suite "${pid_of[$ended]}" "$status"
    unset "pid_of[$ended]"
}

echo "== ${#suites[@]} suites, $at_once at a time, then ${#timed_suites[@]} alone (-j $jobs each)"
for suite in "${suites[@]}"; do
    while ((${#pid_of[@]} >= at_once)); do wait_one; done
    start_suite "$suite"
done
while ((${#pid_of[@]} > 0)); do wait_one; done
for suite in "${timed_suites[@]}"; do
    start_suite "$suite"
    wait_one
done

# The results last, where they are easy to find.
if [ -e "$logs/web.out" ]; then
    { grep -E '^# (pass|fail|skipped) ' "$logs/web.out" || true; } |
        tr '\n' ' ' | sed 's/^/browser tests: /; s/ $/\n/'
fi
if [ -e "$logs/native.log" ]; then
    grep -E 'tests passed|tests failed out of' "$logs/native.log" | tail -n 1 || true
fi
echo "${#skipped[@]} skipped"
((${#skipped[@]} == 0)) || printf '  %s\n' "${skipped[@]}"
if [ -n "${CI:-}" ] && ((${#skipped[@]} > 0)); then
    echo "FAILED: tests did not run, and CI is set" >&2
    exit 1
fi
if ((${#failed[@]} > 0)); then
    echo "FAILED: ${failed[*]}" >&2
    exit 1
fi
echo "All suites passed in $((SECONDS / 60))m$((SECONDS % 60))s"
