#!/usr/bin/env bash
# Checks that the project's own C++ sources are formatted as .clang-format says, with clang-format
# 14 (another version formats some lines otherwise); `--fix` formats them in place instead.
# The sources are every .h and .cpp under the source folder but the build folders, node_modules
# and .git. Exit status 0 when they are clean, 1 when one is not (its lines are shown), and 77
# when no clang-format 14 is there (the test runner counts that as skipped; where CI is set it is
# a failure instead).
set -uo pipefail
cd "$(dirname "$0")/.."

formatter=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null &&
        "$candidate" --version | grep -q 'version 14\.'; then
        formatter=$candidate
        break
    fi
done
if [ -z "$formatter" ]; then
    echo "no clang-format 14, which the check needs (install clang-format)"
    [ -n "${CI:-}" ] && exit 1
    exit 77
fi

mapfile -d '' sources < <(find . \( -name build -o -name 'build-*' -o -name node_modules \
    -o -name .git \) -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
if [ "${1:-}" = --fix ]; then
    "$formatter" -i "${sources[@]}"
    exit
fi
if ! "$formatter" --dry-run -Werror "${sources[@]}"; then
    echo "Not formatted as .clang-format says: run scripts/check-format.sh --fix"
    exit 1
fi
echo "${#sources[@]} sources formatted as .clang-format says"
