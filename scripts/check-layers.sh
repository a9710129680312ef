#!/usr/bin/env bash
# Checks that each folder of the program includes only what its layer may: the arrows of
# docs/layout.md, as one table. Prints every include that breaks them; exit status 1 if any.
set -uo pipefail
cd "$(dirname "$0")/.."

# A folder, and the folders its sources may include from (its own always).
layers=(
    "pc:"
    "terminal:pc"
    "console:pc"
    "prompt:pc console"
    "hosts/posix:pc terminal console prompt"
    "hosts/web:pc terminal console prompt hosts/posix"
    "hosts/windows:pc console prompt"
    "hosts/desktop:pc console prompt hosts/posix"
    "tools/vga_font:pc"
)

broken=0
for layer in "${layers[@]}"; do
    folder=${layer%%:*}
    allowed=" $folder ${layer#*:} "
    while IFS=: read -r file _ include; do
        target=${include#*\"}
        target=${target%%\"*}
        [[ $target == */* ]] || continue # a header beside it, or a system one
        ok=0
        for from in $allowed; do [[ $target == "$from"/* ]] && ok=1; done
        if ((!ok)); then
            echo "$file: includes $target, which $folder/ may not"
            broken=1
        fi
    done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "' "$folder")
done
((broken == 0)) && echo "every include follows the layers"
exit "$broken"
