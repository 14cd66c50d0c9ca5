#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# The suite on another Debian release, in two steps that CTest runs as two tests:
#   root: a debootstrap root of SUITE (from the Debian archive this machine's apt uses) gets the
#         build and test dependencies through tools/deps.sh --test, and the sources are built
#         there. It runs at idle priority, so the suites running beside it on the host keep the
#         CPU they ask for.
#   test: every suite that applies runs in that root: the display-free and offscreen tests and
#         the X11, KWin, sway and mutter suites, each also in its loaded variant, and the package
#         test. A table of suites and results closes the log.
# The root, its build folder and its compiler cache stay in CACHE/SUITE between runs, so only
# the first run downloads and builds everything.
#
# Usage: release_test.sh SOURCE_DIR CACHE SUITE [root|test]   (without a step: both, one after
# the other)
# Needs root (chroot, mounts). Exit status 77 (skipped) only when the Debian archive cannot be
# reached.
set -uo pipefail
src=$(readlink -f "$1")
cache=$2
suite=$3
step=${4:-both}
skip=77

say() { echo "release test ($suite, $step): [$(($(date +%s) - start)) s] $*"; }
die() { echo "release test ($suite, $step): FAIL: $*" >&2; exit 1; }
start=$(date +%s)

[ "$(id -u)" -eq 0 ] || die "needs root to make and enter the Debian root (chroot, mounts)"
for tool in debootstrap wget chroot mount python3; do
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
mounted=
mount_into() { # what apt, the compositors, Xvfb and the package test's own chroot need
    [ -z "$mounted" ] || return 0
    mounted=1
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
    # The proxies, and the e2e suites' knobs for figures (KEYLOOM_E2E_RUNS and the like).
    for var in http_proxy https_proxy no_proxy $(compgen -e | grep '^KEYLOOM_E2E_'); do
        [ -n "${!var:-}" ] && proxies+=("$var=${!var}")
    done
    cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb \
        DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 CCACHE_DIR=/var/cache/ccache CI=${CI:-1} \
        "${proxies[@]}" "$@"
}

# A run that was killed (a ctest timeout) leaves its processes and mounts behind.
unmount_all

make_root() {
    rm -f "$top/build.ok" "$top/skipped"
    # Idle priority: the suites running beside this step get the CPU and the disk first.
    chrt --idle -p 0 $$ >/dev/null 2>&1
    ionice -c 2 -n 7 -p $$ >/dev/null 2>&1
    if [ "$(cat "$top/root.ok" 2>/dev/null)" != "$root_key" ]; then
        if ! wget -q -T 30 -t 2 -O /dev/null "$mirror/dists/$suite/Release"; then
            say "SKIPPED: debootstrap cannot reach the Debian archive at $mirror"
            touch "$top/skipped"
            exit $skip
        fi
        say "making a Debian $suite minbase root from $mirror (first run only)"
        rm -rf --one-file-system "$root" "$top/root.ok" "$top/ccache"
        debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$top/debootstrap.log" 2>&1 ||
            { tail -n 30 "$top/debootstrap.log"; die "debootstrap failed"; }
        {
            echo "deb $mirror $suite main"
            echo "deb $mirror $suite-updates main"
            [ -n "$security" ] && echo "deb $security $suite-security main"
        } >"$root/etc/apt/sources.list"
        # A test root: dpkg need not sync every file it unpacks (a failed install below drops
        # the root's key, so a root a crash left broken is made afresh by the next run).
        echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
        echo "$root_key" >"$top/root.ok"
        say "root ready"
    fi
    mount_into || die "cannot mount /proc, /sys, /dev and /tmp in the root"

    # The sources, as they are now (the build folders and Git data left out). Only a file whose
    # content differs from the root's copy is written, and so gets a new time: the build there
    # then redoes what changed and only that, whatever the times of the files it came from (a
    # fresh clone's are older than a build made earlier from other sources).
    mkdir -p "$root/src/keyloom"
    python3 - "$src" "$root/src/keyloom" <<'PY' || die "cannot copy the sources into the root"
import filecmp, os, shutil, sys
src, dst = sys.argv[1:]
def left_out(rel):
    top = rel.split(os.sep)[0]
    return top in (".git", "build") or top.startswith("build-")
wanted = set()
for path, dirs, files in os.walk(src):
    rel = os.path.relpath(path, src)
    dirs[:] = [d for d in dirs if not left_out(os.path.normpath(os.path.join(rel, d)))]
    for name in dirs + files:
        r = os.path.normpath(os.path.join(rel, name))
        if left_out(r):
            continue
        wanted.add(r)
        s, d = os.path.join(src, r), os.path.join(dst, r)
        if os.path.islink(s):
            if not os.path.islink(d) or os.readlink(d) != os.readlink(s):
                if os.path.lexists(d):
                    shutil.rmtree(d) if os.path.isdir(d) and not os.path.islink(d) else os.remove(d)
                os.symlink(os.readlink(s), d)
        elif os.path.isdir(s):
            if os.path.lexists(d) and (os.path.islink(d) or not os.path.isdir(d)):
                os.remove(d)
            os.makedirs(d, exist_ok=True)
        elif not (os.path.isfile(d) and not os.path.islink(d) and filecmp.cmp(s, d, shallow=False)):
            if os.path.lexists(d):
                shutil.rmtree(d) if os.path.isdir(d) and not os.path.islink(d) else os.remove(d)
            shutil.copyfile(s, d)
            shutil.copymode(s, d)
        elif os.stat(s).st_mode & 0o777 != os.stat(d).st_mode & 0o777:
            shutil.copymode(s, d)
for path, dirs, files in os.walk(dst, topdown=False):
    for name in files + dirs:
        p = os.path.join(path, name)
        if os.path.relpath(p, dst) not in wanted:
            shutil.rmtree(p) if os.path.isdir(p) and not os.path.islink(p) else os.remove(p)
PY

    say "installing the dependencies (tools/deps.sh --test)"
    # (deps.sh updates the package lists when it installs anything; ccache comes after it.)
    { in_root bash -c 'cd /src/keyloom && tools/deps.sh --test' &&
        in_root apt-get install -y -qq --no-install-recommends ccache && in_root apt-get clean; } \
        >"$top/deps.log" 2>&1 ||
        { tail -n 30 "$top/deps.log"; rm -f "$top/root.ok"; die "installing the dependencies failed"; }

    say "building"
    in_root ccache -z >/dev/null 2>&1
    in_root bash -c 'cmake -S /src/keyloom -B /build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DKEYLOOM_BUILD_TESTS=ON -DKEYLOOM_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
            -DKEYLOOM_PACKAGE_TEST_CACHE=/var/cache/keyloom-package >/build.log 2>&1 &&
        cmake --build /build >>/build.log 2>&1' ||
        { tail -n 40 "$root/build.log"; die "the build failed"; }
    # Warnings are shown: both releases are meant to build without any.
    grep -E 'warning:' "$root/build.log" | sort -u | head -n 40
    in_root ccache -s 2>/dev/null | awk '/^ *(Hits|Misses):/ && !seen[$1]++ { $1 = $1; print "ccache, this build: " $0 }'
    echo "$(date +%s)" >"$top/build.ok"
    say "built"
}

# The e2e suites that run in the root, by name: each runs as it is and in its _under_load
# variant where it has one. The display-free and offscreen tests run too.
suites=("X11:^(e2e_.*|typing_x11_e2e_test|typing_receivers_e2e_test)$"
        "KWin:^app_kde_e2e_test$" "sway:^(typing_wayland_e2e_test|app_wayland_e2e_test)$"
        "package:^package_install$" "mutter:^(typing_gnome_e2e_test|app_gnome_e2e_test|app_gnome_shell_e2e_test|portal_.*)$")

run_suites() {
    # Normal priority again when the root step ran before in this process.
    chrt --other -p 0 $$ >/dev/null 2>&1
    ionice -c 0 -p $$ >/dev/null 2>&1
    if [ ! -s "$top/build.ok" ]; then
        [ -e "$top/skipped" ] && { say "SKIPPED: there is no root (the Debian archive could not be reached)"; exit $skip; }
        die "no build in the root (the release_${suite}_root test makes it)"
    fi
    mount_into || die "cannot mount /proc, /sys, /dev and /tmp in the root"
    in_root ctest --test-dir /build --show-only=json-v1 >"$top/tests.json" ||
        die "ctest cannot list the root's tests"
    # The tests to run: every one without an e2e, gnome, package or release label, and the e2e
    # tests that a suite above names (with their _under_load variants).
    local selected
    selected=$(python3 - "$top/tests.json" "${suites[@]}" <<'PY'
import json, re, sys
tests = json.load(open(sys.argv[1]))["tests"]
patterns = [re.compile(s.split(":", 1)[1]) for s in sys.argv[2:]]
def labels(t):
    for p in t.get("properties", []):
        if p["name"] == "LABELS":
            return set(p["value"])
    return set()
def named(name):
    base = name[:-len("_under_load")] if name.endswith("_under_load") else name
    return any(p.search(name) or p.search(base) for p in patterns)
print("|".join(re.escape(t["name"]) for t in tests
               if not labels(t) & {"e2e", "gnome", "package", "release"} or named(t["name"])))
PY
    ) || die "cannot choose the tests"
    # KEYLOOM_RELEASE_ONLY=REGEX runs only the chosen tests that match it (to look at one suite;
    # KEYLOOM_E2E_* variables reach the suites, e.g. KEYLOOM_E2E_RUNS=50 for GNOME's figures).
    if [ -n "${KEYLOOM_RELEASE_ONLY:-}" ]; then
        selected=$(tr '|' '\n' <<<"$selected" | sed 's/\\//g' | grep -E -- "$KEYLOOM_RELEASE_ONLY" |
            python3 -c 'import re, sys; print("|".join(re.escape(l.strip()) for l in sys.stdin if l.strip()))')
        [ -n "$selected" ] || die "no chosen test matches KEYLOOM_RELEASE_ONLY=$KEYLOOM_RELEASE_ONLY"
    fi
    say "$(tr '|' '\n' <<<"$selected" | wc -l) tests: display-free, offscreen and ${suites[*]%%:*}"
    local rc=0
    in_root ctest --test-dir /build --output-on-failure -j2 -R "^($selected)\$" | tee "$top/ctest.log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || rc=1

    # The table: each suite's tests and what became of them.
    python3 - "$top/ctest.log" "${suites[@]}" <<'PY'
import re, sys
results = {}
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    m = re.search(r"Test +#\d+: (\S+) \.+\s*(?:\*\*\*)?(Passed|Failed|Skipped|Not Run|Timeout|Exception)", line)
    if m:
        results[m.group(1)] = m.group(2)
def base(name):
    return name[:-len("_under_load")] if name.endswith("_under_load") else name
for entry in sys.argv[2:]:
    suite, pattern = entry.split(":", 1)
    rx = re.compile(pattern)
    for test in sorted(t for t in results if rx.search(t) or rx.search(base(t))):
        print("  %-8s %-36s %s" % (suite, test, results.pop(test)))
counts = {}
for result in results.values():
    counts[result] = counts.get(result, 0) + 1
print("  %-8s %-36s %s" % ("unit", "display-free and offscreen tests",
                           ", ".join("%d %s" % (n, r) for r, n in sorted(counts.items()))))
PY
    say "done"
    return $rc
}

case $step in
    root) make_root ;;
    test) run_suites ;;
    both) make_root && run_suites ;;
    *) die "no such step: $step (root or test)" ;;
esac
