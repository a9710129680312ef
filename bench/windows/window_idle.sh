#!/usr/bin/env bash
# Idle at the prompt: the CPU that fakecmd-desktop.exe under Wine takes, against the desktop
# edition (fakecmd-desktop on SDL2), each full screen on a desktop of its own (Xvfb at
# 1280 x 1024 with openbox) with the cursor blinking, over 10 s after a settling 5 s, three runs
# each, the medians as figures. Counted: the program's process and its children, the X server
# that draws it, and for Wine its server (wineserver) and its desktop process (explorer.exe),
# which work for it.
#
#   bench/windows/window_idle.sh WINDOWS_EXE DESKTOP_PROGRAM WINE_PREFIX
set -euo pipefail
exe=$(realpath "$1") desktop=$(realpath "$2") prefix=$(realpath "$3")
span=${SPAN:-10} settle=5 runs=${RUNS:-3}

# CPU nanoseconds of a process (all its threads) and all its descendants: the scheduler's own
# count, finer than the clock ticks of /proc/PID/stat.
cpu_ns() {
    local pid=$1 total=0 task child
    for task in /proc/"$pid"/task/*; do
        [ -r "$task/schedstat" ] && total=$((total + $(cut -d' ' -f1 "$task/schedstat")))
    done
    for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
        total=$((total + $(cpu_ns "$child")))
    done
    echo "$total"
}

# One run: "program-ms xserver-ms wine-ms" over the span.
measure() {
    local dir display server wm program wine_pids=""
    dir=$(mktemp -d)
    exec 3> "$dir/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
    server=$!
    exec 3>&-
    until [ -s "$dir/display" ]; do sleep 0.05; done
    display=:$(head -1 "$dir/display")
    DISPLAY=$display openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
    (cd "$dir" && DISPLAY=$display WINEPREFIX=$prefix WINEDEBUG=-all exec "$@" >/dev/null 2>&1) &
    program=$!
    sleep "$settle"
    if [ "$1" = wine ]; then
        wine_pids=$(pgrep -f -d ' ' "^/usr/lib/wine/wineserver64 |explorer.exe" || true)
        wine_pids=$(for p in $wine_pids; do
            tr '\0' '\n' < /proc/"$p"/environ 2>/dev/null | grep -qx "WINEPREFIX=$prefix" && echo "$p"
        done)
    fi
    local p0 x0 w0=0 p1 x1 w1=0 p
    p0=$(cpu_ns "$program"); x0=$(cpu_ns "$server")
    for p in $wine_pids; do w0=$((w0 + $(cpu_ns "$p"))); done
    sleep "$span"
    p1=$(cpu_ns "$program"); x1=$(cpu_ns "$server")
    for p in $wine_pids; do w1=$((w1 + $(cpu_ns "$p"))); done
    ms() { printf '%d.%d' $(($1 / 1000000)) $(($1 / 100000 % 10)); }
    echo "$(ms $((p1 - p0))) $(ms $((x1 - x0))) $(ms $((w1 - w0)))"
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    [ "$1" = wine ] && WINEPREFIX=$prefix wineserver --kill 2>/dev/null || true
    kill "$wm" "$server" 2>/dev/null || true
    wait "$wm" "$server" 2>/dev/null || true
    rm -rf "$dir"
}

# The median of the runs' totals (program, X server and Wine's own), as one figure line each in
# the format of bench/figures.h, after a table of every run.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-34s %14s %14s %14s\n' "idle ${span} s at the prompt" "program ms" "X server ms" "Wine's own ms"
totals_windows="" totals_desktop=""
for name in windows desktop; do
    for run in $(seq "$runs"); do
        if [ "$name" = windows ]; then
            result=$(measure wine "$exe")
            label="fakecmd-desktop.exe under Wine"
        else
            result=$(measure "$desktop")
            label="fakecmd-desktop (SDL2)"
        fi
        read -r prog xs wn <<< "$result"
        printf '%-34s %14s %14s %14s\n' "$label, run $run" "$prog" "$xs" "$wn"
        total=$(awk -v a="$prog" -v b="$xs" -v c="$wn" 'BEGIN { printf "%.1f", a + b + c }')
        if [ "$name" = windows ]; then totals_windows+="$total"$'\n'; else totals_desktop+="$total"$'\n'; fi
    done
done
windows_ms=$(printf '%s' "$totals_windows" | median)
desktop_ms=$(printf '%s' "$totals_desktop" | median)
echo "figure window_idle.windows_ms $windows_ms ms"
echo "figure window_idle.desktop_ms $desktop_ms ms"
echo "figure window_idle.ratio $(awk -v a="$windows_ms" -v b="$desktop_ms" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }') x"
