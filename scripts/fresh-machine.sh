#!/usr/bin/env bash
# The README's two commands as a stranger meets them, on a fresh machine: a minimal Debian 12
# root (debootstrap --variant=minbase) from the archive this machine's apt uses, with /proc,
# /sys, /dev, /dev/pts and /dev/shm mounted and the root bound onto itself, so that private
# mounts work inside as on a machine. Its package lists are empty, as on a machine just made.
# In it, word for word from the README:
#   1. the quick start's apt-get lines (an update, then the install of exactly what it names);
#   2. its git clone line, cloning this repository (its committed state) in place of the URL;
#   3. its cd line, then its run command in a pseudo-terminal: the start screen must appear, and
#      Ctrl+C, then a key, must end it with exit status 0 and the terminal modes as before;
#   4. the package's lines: the package made with no warning, installed, run, removed;
#   5. the CMake install's lines, into the root's own /usr/local, which must be as it was after;
#   6. the test command, in a pseudo-terminal too, so that its standard input is a terminal.
# Everything happens in a mount namespace of its own; everything mounted is unmounted and the
# root removed on every way out. The bare debootstrap root is kept as a tarball in $CACHE, so a
# rerun unpacks it; the installs and everything after them run afresh every time.
#
# Usage (as root): scripts/fresh-machine.sh [REPOSITORY]   (default: the one holding this script)
# Environment: CI is passed on to the test command; FRESH_CACHE moves the tarball's folder.
set -euo pipefail

CACHE=${FRESH_CACHE:-/var/cache/fakecmd-fresh}
SUITE=bookworm
TARBALL=$CACHE/$SUITE-minbase.tar
START_TIMEOUT=1200 # seconds for the run command to build the program and show its prompt

fail() {
    echo "fresh machine: FAILED: $*" >&2
    exit 1
}
say() { echo "== fresh machine: $*"; }

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot and mounts)"
# The mounts live in a namespace of their own: no other work on this machine sees them, and they
# go with the namespace's last process whatever happens to this script.
if [ -z "${FRESH_MACHINE_NAMESPACE:-}" ]; then
    FRESH_MACHINE_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

repo=$(git -C "${1:-$(dirname "$0")/..}" rev-parse --show-toplevel)
common=$(git -C "$repo" rev-parse --path-format=absolute --git-common-dir)
readme=$repo/README.md
begun=$SECONDS

# ---- The README's commands --------------------------------------------------------------------

# The lines of the ```sh block right after the marker line.
readme_block() {
    awk -v marker="<!-- fresh-machine: $1 -->" '
        inside && /^```/ { exit }
        inside { print; next }
        opened && /^```sh$/ { inside = 1; next }
        opened { exit }
        $0 == marker { opened = 1 }' "$readme"
}

# A block's lines without the comment after a command.
uncommented() { sed 's/[[:space:]]*#.*$//'; }

mapfile -t quick < <(readme_block quick-start)
mapfile -t tests < <(readme_block test)
mapfile -t package_lines < <(readme_block package | uncommented)
mapfile -t install_lines < <(readme_block install | uncommented)
((${#quick[@]} == 5)) ||
    fail "the README's quick start is not five lines (apt-get update, apt-get install, git clone, cd, run)"
((${#tests[@]} == 1)) || fail "the README's test command is not one line"
((${#package_lines[@]} > 0)) || fail "the README has no package block"
((${#install_lines[@]} > 0)) || fail "the README has no install block"
update_line=${quick[0]} apt_line=${quick[1]} clone_line=${quick[2]} cd_line=${quick[3]}
run_line=${quick[4]}
test_line=${tests[0]}
[[ $update_line =~ ^(sudo\ )?apt-get\ update$ ]] ||
    fail "the quick start's first line is not apt-get update: $update_line"
[[ $apt_line =~ ^(sudo\ )?apt-get\ install\ [^\&\;\|]+$ ]] ||
    fail "the quick start's second line is not one apt-get install: $apt_line"
[[ $cd_line =~ ^cd\ [^\ ]+$ ]] || fail "the quick start's third line is not a cd: $cd_line"
read -r -a clone_words <<<"$clone_line"
[[ ${clone_words[0]} == git && ${clone_words[1]} == clone ]] && ((${#clone_words[@]} <= 4)) ||
    fail "the quick start's second line is not git clone URL [FOLDER]: $clone_line"
# The same clone from this repository: the folder is the one the README's URL would give.
url=${clone_words[2]}
folder=${clone_words[3]:-$(basename "$url" .git)}
clone_line="git clone $repo $folder"
# Run as root there, as the README says for a machine without sudo; a minimal root has none.
update_line=${update_line#sudo } apt_line=${apt_line#sudo }
say "set-up: $update_line; $apt_line"
say "clone:  $clone_line"
say "run:    $cd_line && $run_line"
say "tests:  $test_line"

# ---- The root ---------------------------------------------------------------------------------

# The Debian entries of this machine's apt sources for the suite (bookworm, -updates,
# -security), as deb822 stanzas; other archives (third-party, disabled) stay out.
debian_sources() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] || continue
        awk -v suite="$SUITE" '
            function flush() { if (text != "" && keep) printf "%s\n", text; text = ""; keep = 0 }
            /^[[:space:]]*$/ { flush(); next }
            /^#/ { next }
            { text = text $0 "\n" }
            /^Suites:/ { for (i = 2; i <= NF; i++) if ($i ~ "^" suite "(-updates|-security)?$") keep = 1 }
            END { flush() }' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$file" ] || continue
        awk -v suite="$SUITE" '$1 == "deb" && $3 ~ "^" suite "(-updates|-security)?$" {
            printf "Types: deb\nURIs: %s\nSuites: %s\nComponents:", $2, $3
            for (i = 4; i <= NF; i++) printf " %s", $i
            printf "\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n" }' "$file"
    done
}
sources=$(debian_sources)
mirror=$(awk -v suite="$SUITE" '/^URIs:/ { uri = $2 }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) { print uri; exit } }' <<<"$sources")
[ -n "$mirror" ] || fail "no Debian $SUITE archive among this machine's apt sources"

work=$(mktemp -d /var/tmp/fakecmd-fresh.XXXXXX)
root=$work/root
mkdir "$root"
mounted=() # mount points, in the order mounted

mount_at() { # mount_at TARGET MOUNT-ARGUMENTS...
    local target=$1
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounted+=("$target")
}

# Processes still running in the root (a server a test left behind, say), by their id.
stop_root_processes() {
    local link pid
    for link in /proc/[0-9]*/root; do
        pid=${link#/proc/} pid=${pid%/root}
        [ "$(readlink "$link" 2>/dev/null)" = "$root" ] && kill -KILL "$pid" 2>/dev/null
    done
    return 0
}

# The script's own output, for the clean-up: a signal may arrive while a step's output goes to a log.
exec 5>&1 6>&2
clean_up() {
    local status=$? i
    trap - EXIT INT TERM HUP
    exec 8>&- 1>&5 2>&6
    stop_root_processes
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
    done
    # Never remove a folder with anything still mounted under it: /dev is this machine's.
    if findmnt -rno TARGET | grep -qF "$work/"; then
        echo "fresh machine: $work still has mounts; left in place" >&2
        status=1
    else
        rm -rf --one-file-system "$work"
    fi
    say "$((SECONDS - begun)) s in all"
    exit "$status"
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [ -f "$TARBALL" ]; then
    say "unpacking the bare root from $TARBALL"
    tar -C "$root" -xpf "$TARBALL" --numeric-owner
else
    say "making a bare $SUITE root from $mirror (kept in $TARBALL for the next run)"
    debootstrap --variant=minbase "$SUITE" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -n 40 "$work/debootstrap.log"; fail "debootstrap failed"; }
    mkdir -p "$CACHE"
    tar -C "$root" -cpf "$TARBALL.$$" --numeric-owner .
    mv "$TARBALL.$$" "$TARBALL"
fi
say "bare root ready after $((SECONDS - begun)) s"

# What a machine has besides its packages: its archive, its name service, a loopback name.
printf '%s\n' "$sources" >"$root/etc/apt/sources.list.d/debian.sources"
rm -f "$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
[ -s "$root/etc/hosts" ] || printf '127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n' \
    >"$root/etc/hosts"
# The certificate authorities this machine's Node.js is told to trust (a network that inspects
# TLS has one of its own): without them npm cannot reach its registry from the root either.
node_ca=()
if [ -r "${NODE_EXTRA_CA_CERTS:-}" ]; then
    mkdir -p "$root/etc/ssl"
    cp "$NODE_EXTRA_CA_CERTS" "$root/etc/ssl/network-ca.crt"
    node_ca=(NODE_EXTRA_CA_CERTS=/etc/ssl/network-ca.crt)
fi
# A person answers apt's question with yes; here a setting does.
echo 'APT::Get::Assume-Yes "true";' >"$root/etc/apt/apt.conf.d/90fresh-machine-yes"

mount_at "$root" --bind "$root"
mount_at "$root/proc" -t proc proc
mount_at "$root/sys" -t sysfs sysfs
mount_at "$root/dev" --bind /dev
mount_at "$root/dev/pts" --bind /dev/pts
mount_at "$root/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev tmpfs
# The repository, read-only at its own path, so that the clone line names it as it is.
for source in "$repo" "$common"; do
    [[ $source == "$repo"/* ]] && continue
    mount_at "$root$source" --bind "$source"
    mount -o remount,bind,ro "$root$source"
done

# A login shell's environment in the root, with CI passed on. It runs in the background and is
# waited for, so that a signal to this script is handled at once.
in_root() {
    in_root_now "$@" <&0 &
    wait $!
}
in_root_now() {
    chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        TERM=xterm-256color DEBIAN_FRONTEND=noninteractive ${CI:+CI="$CI"} "${node_ca[@]}" \
        /bin/bash -c "cd /root && $1"
}

# ---- 1. and 2.: set-up and clone --------------------------------------------------------------

# The lists of the cached root's own archive would let an install work that needs an update.
rm -rf "$root"/var/lib/apt/lists/*
say "the README's set-up lines"
in_root "$update_line && $apt_line" </dev/null >"$work/setup.log" 2>&1 ||
    { tail -n 60 "$work/setup.log"; fail "the README's set-up lines failed"; }
in_root "$clone_line" </dev/null || fail "the README's clone line failed"
say "set up and cloned after $((SECONDS - begun)) s"

# ---- 3.: the run command in a pseudo-terminal -------------------------------------------------

# The keys reach the pseudo-terminal through a FIFO held open here, so its input never ends.
mkfifo "$root/tmp/keys"
exec 8<>"$root/tmp/keys"
screen_log=$root/tmp/run.typescript
cat >"$root/tmp/run-check.sh" <<EOF
stty rows 25 cols 80
stty -g >/tmp/modes.before
$cd_line && $run_line
echo \$? >/tmp/run.status
stty -g >/tmp/modes.after
EOF

# Waits until the run's screen shows TEXT; false when the run ends or the time is up first.
await_screen() {
    local text=$1 deadline=$((SECONDS + $2))
    while ((SECONDS < deadline)); do
        grep -qF -- "$text" "$screen_log" 2>/dev/null && return 0
        kill -0 "$run_pid" 2>/dev/null || return 1
        sleep 0.5
    done
    return 1
}
show_run() {
    tail -c 3000 "$screen_log" | tr -c '[:print:]\n' '.' >&2
    echo >&2
}

say "the run command in a pseudo-terminal"
in_root_now "script -qfec 'bash /tmp/run-check.sh' /tmp/run.typescript" <&8 >/dev/null 2>&1 &
run_pid=$!
await_screen 'C:\>' "$START_TIMEOUT" || { show_run; fail "the start screen did not appear"; }
say "the start screen appeared after $((SECONDS - begun)) s"
printf '\003' >&8
await_screen '*Break*' 10 || { show_run; fail "Ctrl+C did not break"; }
await_screen 'Hit any key to return to system' 10 || { show_run; fail "no wait for a key"; }
# The wait discards keys pressed while it begins: press until the program ends.
for ((i = 0; i < 40; i++)); do
    [ -e "$root/tmp/run.status" ] && break
    printf 'x' >&8
    sleep 0.25
done
wait "$run_pid" || true
[ -e "$root/tmp/run.status" ] || { show_run; fail "a key after the break did not end the program"; }
[ "$(cat "$root/tmp/run.status")" = 0 ] ||
    fail "the run command ended with status $(cat "$root/tmp/run.status")"
cmp -s "$root/tmp/modes.before" "$root/tmp/modes.after" ||
    fail "terminal modes not restored: $(cat "$root/tmp/modes.before") became $(cat "$root/tmp/modes.after")"
say "the run command: start screen, break, exit status 0, terminal modes restored"

# ---- 4. and 5.: the package, and the CMake install and uninstall -----------------------------

# Runs a README block's lines in the root, in the clone, one after the other; their output in LOG.
run_block() { # run_block NAME LOG LINE...
    local name=$1 log=$2 line
    shift 2
    for line in "$@"; do
        echo "\$ $line" >>"$log"
        in_root "$cd_line && $line" </dev/null >>"$log" 2>&1 ||
            { tail -n 60 "$log"; fail "the README's $name line failed: $line"; }
    done
}

say "the package lines"
run_block package "$work/package.log" "${package_lines[@]}"
# Without dpkg-shlibdeps or file, the package falls back to a fixed list and says so; CMake's
# and CPack's warnings begin so, and dpkg-shlibdeps' own say "warning:".
if grep -E 'or file not found|CMake Warning|CPack Warning|dpkg-shlibdeps: warning' \
    "$work/package.log"; then
    fail "making the package warned (the whole log: above)"
fi
in_root "test ! -e /usr/bin/fakecmd" </dev/null || fail "the package's fakecmd is still there after apt remove"
say "the package: made with no warning, installed and removed"

# Every entry of /usr/local with its kind, permissions and link target.
usr_local() { in_root "find /usr/local -printf '%y %m %p %l\n' | LC_ALL=C sort" </dev/null; }
usr_local_before=$(usr_local)
say "the CMake install lines"
run_block install "$work/install.log" "${install_lines[@]}"
[ "$(usr_local)" = "$usr_local_before" ] ||
    { diff <(echo "$usr_local_before") <(usr_local) >&2; fail "/usr/local is not as it was after the uninstall"; }
say "the CMake install and uninstall: /usr/local as it was"

# ---- 6.: the test command in a pseudo-terminal ------------------------------------------------

cat >"$root/tmp/test-command.sh" <<EOF
stty rows 25 cols 80
$cd_line && $test_line
EOF
say "the test command in a pseudo-terminal, $((SECONDS - begun)) s after the start"
tests_began=$SECONDS
(in_root_now "script -qfec 'bash /tmp/test-command.sh' /dev/null" <&8 | sed -u 's/\r$//') &
wait $! || fail "the README's test command failed"
say "the test command passed in $((SECONDS - tests_began)) s"
