# Sourced by the scripts that need Debian packages: `install_packages PACKAGE...` installs those
# of the packages that are not installed yet, all in one apt-get call, so that the resolver
# weighs the whole set at once. When apt fails, its whole output is shown, with the reason.
# Returns non-zero when something could not be installed.

# Installed itself, or provided by an installed package (npm by NodeSource's nodejs, say, which
# conflicts with Debian's npm).
package_installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ] ||
        dpkg-query -W -f='${db:Status-Status} ${Provides}\n' |
        awk -v want="$1" '$1 == "installed" {
            sub(/^installed /, ""); n = split($0, provided, /, */)
            for (i = 1; i <= n; i++) { sub(/ .*/, "", provided[i]); if (provided[i] == want) found = 1 }
        } END { exit !found }'
}

install_packages() {
    local missing=() package
    for package in "$@"; do
        package_installed "$package" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    # Other work on the machine may hold apt's locks for a while.
    local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
    local log status=0
    log=$(mktemp)
    echo "== Installing ${missing[*]}"
    { "${apt[@]}" update && "${apt[@]}" install -y "${missing[@]}"; } >"$log" 2>&1 || status=$?
    if ((status)); then
        cat "$log"
        echo "apt-get could not install: ${missing[*]} (apt's messages are above)" >&2
    fi
    rm -f "$log"
    return "$status"
}
