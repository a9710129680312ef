#!/usr/bin/env bash
# Runs every benchmark and writes docs/benchmarks.md from what they print, so that each figure on
# the page is one that this run printed. The benchmarks are bench/run.sh and every
# bench/*/run.sh (the browser edition's, and any other edition's that adds one); their whole
# output is saved in docs/benchmarks-run.txt, after the date, the commit and the machine; the
# page is bench/benchmarks.md.in with each placeholder filled from that file (bench/page/page.h).
#
#   bench/page.sh               runs them all, then writes both files (about ten minutes)
#   bench/page.sh --from FILE   writes the page from a run's saved output (FILE may be the
#                               saved one, after an edit of the template)
set -euo pipefail
cd "$(dirname "$0")/.."

saved=docs/benchmarks-run.txt
page=docs/benchmarks.md
template=bench/benchmarks.md.in

cmake --preset bench >/dev/null
cmake --build --preset bench --target benchmarks_page >/dev/null
tool=build/bench/bench/page/benchmarks_page

if [ "${1:-}" = --from ]; then
    [ -n "${2:-}" ] || { echo "usage: bench/page.sh [--from FILE]" >&2; exit 2; }
    [ "$2" -ef "$saved" ] || cp "$2" "$saved"
    "$tool" "$template" "$saved" "$page"
    echo "wrote $page from $saved"
    exit 0
fi

load() { cut -d' ' -f1 /proc/loadavg; }
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
memory=$(awk '/^MemTotal:/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo)
commit=$(git rev-parse --short HEAD)
git diff --quiet HEAD -- || commit="$commit, with changes not committed"
began=$(date -u '+%Y-%m-%d %H:%M UTC')
load_before=$(load)

body=$(mktemp)
trap 'rm -f "$body"' EXIT
for script in bench/run.sh bench/*/run.sh; do
    echo "run script $script" >>"$body"
    echo "== $script"
    "$script" 2>&1 | tee -a "$body"
done

{
    echo "run date $began"
    echo "run commit $commit"
    echo "run machine $(nproc) cores ($cpu), $memory, Linux $(uname -r), load average $load_before at the start and $(load) at the end"
    cat "$body"
} >"$saved"
"$tool" "$template" "$saved" "$page"
echo "wrote $saved and $page"
