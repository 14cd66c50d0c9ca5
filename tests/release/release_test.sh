#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# The suite on another Debian release: a debootstrap root of SUITE (from the Debian archive this
# machine's apt uses) gets the build and test dependencies through tools/deps.sh --test, then the
# sources are built there and the tests run whose stack differs from release to release: every
# display-free and offscreen test, the KDE (KWin), GNOME (mutter) and sway suites, and the
# package test. The root, its build folder and its compiler cache stay in CACHE/SUITE between
# runs, so only the first run downloads and builds everything.
#
# Usage: release_test.sh SOURCE_DIR CACHE SUITE
# Needs root (chroot, mounts). Exit status 77 (skipped) only when the Debian archive cannot be
# reached.
set -uo pipefail
src=$(readlink -f "$1")
cache=$2
suite=$3
skip=77

say() { echo "release test ($suite): [$(($(date +%s) - start)) s] $*"; }
die() { echo "release test ($suite): FAIL: $*" >&2; exit 1; }
start=$(date +%s)

[ "$(id -u)" -eq 0 ] || die "needs root to make and enter the Debian root (chroot, mounts)"
for tool in debootstrap wget chroot mount tar; do
    command -v "$tool" >/dev/null || die "$tool is missing (tools/deps.sh --test installs it)"
done

# The Debian mirror this machine's apt uses, and its security archive.
source "$(dirname "$(readlink -f "$0")")/../package/debian_mirror.sh"

mkdir -p "$cache/$suite"
top=$(readlink -f "$cache/$suite")
root=$top/root
# The root is remade when what it is made from changes.
root_key="$suite minbase $mirror $security"

# Ends the processes whose root is the test's root: the test started them there.
kill_in() {
    find /proc -mindepth 2 -maxdepth 2 -name root -lname "$1" 2>/dev/null | cut -d/ -f3 |
        while read -r pid; do kill -9 "$pid" 2>/dev/null; done
}
unmount_all() {
    local m
    kill_in "$root"
    for m in $(awk -v r="$root/" 'index($2, r) == 1 { print $2 }' /proc/self/mounts | sort -r); do
        umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null
    done
}
mount_into() { # what apt, the compositors, Xvfb and the package test's own chroot need
    mount -t proc proc "$root/proc" &&
        mount -t sysfs sysfs "$root/sys" &&
        mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" &&
        mount -t tmpfs -o mode=1777 tmpfs "$root/tmp" &&
        mkdir -p "$top/ccache" "$root/var/cache/ccache" &&
        mount --bind "$top/ccache" "$root/var/cache/ccache"
}
trap unmount_all EXIT
trap 'exit 130' INT TERM HUP

in_root() { # COMMAND...: runs COMMAND in the root with a clean environment
    local proxies=()
    for var in http_proxy https_proxy no_proxy; do
        [ -n "${!var:-}" ] && proxies+=("$var=${!var}")
    done
    cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb \
        DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 CCACHE_DIR=/var/cache/ccache CI=${CI:-1} \
        "${proxies[@]}" "$@"
}

# A run that was killed (a ctest timeout) leaves its processes and mounts behind.
unmount_all

# --- The cached root
if [ "$(cat "$top/root.ok" 2>/dev/null)" != "$root_key" ]; then
    if ! wget -q -T 30 -t 2 -O /dev/null "$mirror/dists/$suite/Release"; then
        say "SKIPPED: debootstrap cannot reach the Debian archive at $mirror"
        exit $skip
    fi
    say "making a Debian $suite minbase root from $mirror (first run only; takes minutes)"
    rm -rf --one-file-system "$root" "$top/root.ok"
    debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$top/debootstrap.log" 2>&1 ||
        { tail -n 30 "$top/debootstrap.log"; die "debootstrap failed"; }
    {
        echo "deb $mirror $suite main"
        echo "deb $mirror $suite-updates main"
        [ -n "$security" ] && echo "deb $security $suite-security main"
    } >"$root/etc/apt/sources.list"
    echo "$root_key" >"$top/root.ok"
    say "root ready"
fi
mount_into || die "cannot mount /proc, /sys, /dev and /tmp in the root"

# --- The sources, as they are now (the build folder and Git data left out)
rm -rf --one-file-system "$root/src/keyloom"
mkdir -p "$root/src/keyloom"
tar -C "$src" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . |
    tar -C "$root/src/keyloom" -xf - || die "cannot copy the sources into the root"

# --- Dependencies, build, tests
say "installing the dependencies (tools/deps.sh --test)"
{ in_root apt-get update -qq && in_root apt-get install -y -qq --no-install-recommends ccache &&
    in_root bash -c 'cd /src/keyloom && tools/deps.sh --test' && in_root apt-get clean; } \
    >"$top/deps.log" 2>&1 || { tail -n 30 "$top/deps.log"; die "installing the dependencies failed"; }

say "building"
in_root bash -c 'cmake -S /src/keyloom -B /build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKEYLOOM_BUILD_TESTS=ON -DKEYLOOM_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DKEYLOOM_PACKAGE_TEST_CACHE=/var/cache/keyloom-package >/build.log 2>&1 &&
    cmake --build /build >>/build.log 2>&1' ||
    { tail -n 40 "$root/build.log"; die "the build failed"; }
# Warnings are shown: both releases are meant to build without any.
grep -E 'warning:' "$root/build.log" | sort -u | head -n 40

rc=0
say "display-free and offscreen tests"
in_root ctest --test-dir /build --output-on-failure -j2 -LE 'e2e|package|release|gnome' || rc=1
# Each once, not again under load: the releases differ in their stack, not in the load.
suites=("KWin:^app_kde_e2e_test$" "sway:^(typing_wayland_e2e_test|app_wayland_e2e_test)$"
        "package:^package_install$"
        "mutter:^(typing_gnome_e2e_test|app_gnome_e2e_test|portal_.*)$")
for suite_tests in "${suites[@]}"; do
    say "${suite_tests%%:*}"
    in_root ctest --test-dir /build --output-on-failure -R "${suite_tests#*:}" || rc=1
done
say "done"
exit $rc
