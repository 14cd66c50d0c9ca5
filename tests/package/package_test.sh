#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Clean-machine install test: builds the Debian package from BUILD, installs it with apt into a
# fresh Debian minbase root of this machine's release, and runs the installed keyloom there (in_root.sh).
#
# The debootstrap root, with the test's own tools (Xvfb, jwm, xterm, xdotool, xprop) installed, is made
# once and kept in CACHE; each run works on a copy of it, so every run starts from the same clean
# system. Downloaded packages are kept in CACHE too. Needs root (chroot, mounts).
#
# Usage: package_test.sh BUILD CACHE VERSION
# Exit status 77 (skipped) only when the Debian archive cannot be reached.
set -uo pipefail
build=$(readlink -f "$1")
cache=$2
version=$3
here=$(dirname "$(readlink -f "$0")")
# The root is of the release this machine runs (its packages are built against it).
suite=$(. /etc/os-release 2>/dev/null; echo "${VERSION_CODENAME:-bookworm}")
tools=(xvfb jwm xterm xdotool x11-utils)
skip=77

say() { echo "package test: [$(($(date +%s) - ${start:-$(date +%s)})) s] $*"; }
die() { echo "package test: FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "needs root to make and enter the Debian root (chroot, mounts)"
for tool in debootstrap wget cpack lintian chroot mount; do
    command -v "$tool" >/dev/null || die "$tool is missing (tools/deps.sh --test installs it)"
done

# The Debian mirror this machine's apt uses, and its security archive.
source "$(dirname "$(readlink -f "$0")")/debian_mirror.sh"

mkdir -p "$cache"
cache=$(readlink -f "$cache")
base=$cache/base
root=$cache/run
archives=$cache/archives
# The base root is remade when what goes into it changes.
base_key="$suite minbase $mirror $security tools: ${tools[*]}"

# Ends the processes whose root is one of the given folders: the test started them there.
kill_in() {
    local args=() r
    for r in "$@"; do args+=(-o -lname "$r"); done
    find /proc -mindepth 2 -maxdepth 2 -name root \( "${args[@]:1}" \) 2>/dev/null | cut -d/ -f3 |
        while read -r pid; do kill -9 "$pid" 2>/dev/null; done
}
mounted=()
unmount_all() {
    kill_in "$1"
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null
    done
    mounted=()
}
mount_into() { # ROOT: what apt, dpkg, xterm and Xvfb need of a running system
    mount -t proc proc "$1/proc" && mounted+=("$1/proc") || return 1
    mount --bind /dev/pts "$1/dev/pts" && mounted+=("$1/dev/pts") || return 1
}
current_root=
cleanup() { [ -n "$current_root" ] && unmount_all "$current_root"; }
# A run that was killed (a ctest timeout) leaves its processes and mounts behind; end and
# release them before anything under CACHE is removed.
release_stale() {
    local stale
    kill_in "$base" "$root"
    stale=$(awk -v c="$cache/" 'index($2, c) == 1 { print $2 }' /proc/self/mounts | sort -r)
    for m in $stale; do umount "$m" 2>/dev/null || umount -l "$m"; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

in_root() { # ROOT COMMAND...: runs COMMAND in ROOT with a clean environment
    local r=$1
    shift
    local proxies=()
    for var in http_proxy https_proxy no_proxy; do
        [ -n "${!var:-}" ] && proxies+=("$var=${!var}")
    done
    cp -L /etc/resolv.conf "$r/etc/resolv.conf" 2>/dev/null
    chroot "$r" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb \
        DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "${proxies[@]}" "$@"
}

write_sources() { # ROOT
    {
        echo "deb $mirror $suite main"
        echo "deb $mirror $suite-updates main"
        [ -n "$security" ] && echo "deb $security $suite-security main"
    } >"$1/etc/apt/sources.list"
}

# --- The package
start=$(date +%s)
release_stale
say "building the package"
rm -rf "$build/package-test/deb"
(cd "$build" && cpack -G DEB -B "$build/package-test/deb") >"$cache/cpack.log" 2>&1 ||
    { cat "$cache/cpack.log"; die "cpack failed"; }
deb=$(ls "$build"/package-test/deb/keyloom_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || die "cpack made no keyloom_*.deb"
# Debian's checks: errors fail the test; warnings and notes are shown.
lintian --fail-on error "$deb" 2>&1 |
    grep -v 'running with root privileges' | tee "$cache/lintian.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || die "lintian reports errors in $(basename "$deb")"
echo "PASS: lintian finds no error in $(basename "$deb")"

# --- The cached base root
if [ "$(cat "$base.ok" 2>/dev/null)" != "$base_key" ]; then
    if ! wget -q -T 30 -t 2 -O /dev/null "$mirror/dists/$suite/Release"; then
        say "SKIPPED: debootstrap cannot reach the Debian archive at $mirror"
        exit $skip
    fi
    say "making a Debian $suite minbase root from $mirror (first run only; takes minutes)"
    rm -rf --one-file-system "$base" "$base.ok"
    debootstrap --variant=minbase "$suite" "$base" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
        { tail -n 30 "$cache/debootstrap.log"; die "debootstrap failed"; }
    write_sources "$base"
    current_root=$base
    mount_into "$base" || die "cannot mount /proc and /dev/pts in the root"
    { in_root "$base" apt-get update &&
        in_root "$base" apt-get install -y --no-install-recommends "${tools[@]}" &&
        in_root "$base" apt-get clean; } >"$cache/tools.log" 2>&1 ||
        { tail -n 30 "$cache/tools.log"; die "installing the test tools into the root failed"; }
    unmount_all "$base"
    current_root=
    echo "$base_key" >"$base.ok"
    say "base root ready"
fi

# --- A fresh copy for this run
rm -rf --one-file-system "$root"
cp -a --reflink=auto "$base" "$root" || die "cannot copy the base root"
current_root=$root
mount_into "$root" || die "cannot mount /proc and /dev/pts in the root"
mkdir -p "$archives" "$root/tmp/keyloom-test"
cp -l "$archives"/*.deb "$root/var/cache/apt/archives/" 2>/dev/null ||
    cp "$archives"/*.deb "$root/var/cache/apt/archives/" 2>/dev/null
cp "$deb" "$here/in_root.sh" "$here/../e2e/jwmrc" "$root/tmp/keyloom-test/"

say "installing $(basename "$deb") with apt and running it"
in_root "$root" bash /tmp/keyloom-test/in_root.sh "$version"
rc=$?

# Keep what apt downloaded for the next run.
cp -n "$root"/var/cache/apt/archives/*.deb "$archives/" 2>/dev/null
unmount_all "$root"
current_root=
[ $rc -eq 0 ] && rm -rf --one-file-system "$root"
say "done"
exit $rc
