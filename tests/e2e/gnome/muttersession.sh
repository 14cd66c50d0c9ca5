#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Runs one command inside a private headless mutter (Wayland only, a 1280x800 virtual monitor)
# with a D-Bus session bus of its own, on which mutter serves its RemoteDesktop API. With
# --portals the session also runs what a GNOME desktop runs for applications: the permission
# store, xdg-desktop-portal-gnome and xdg-desktop-portal (its consent dialogs are real windows on
# this mutter). Everything it starts is stopped on exit.
# Usage: muttersession.sh [--portals] COMMAND [ARGS...]
# The command sees WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, XDG_CONFIG_HOME,
# XDG_CURRENT_DESKTOP=GNOME and HOME. With KEYLOOM_CPU_LOAD=1 one busy loop per core runs for
# the whole session.
# Exits 77 (skipped) only when a program it needs is not installed.
set -uo pipefail
portals=
if [ "${1:-}" = --portals ]; then portals=1; shift; fi
libexec=
for dir in /usr/libexec /usr/lib/x86_64-linux-gnu/libexec /usr/lib/xdg-desktop-portal; do
    [ -x "$dir/xdg-desktop-portal" ] && libexec=$dir && break
done
need=(mutter dbus-daemon dbus-send)
for tool in "${need[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (tools/deps.sh --test installs it)"
        exit 77
    fi
done
if [ -n "$portals" ]; then
    for program in xdg-desktop-portal xdg-desktop-portal-gnome xdg-permission-store; do
        if [ -z "$libexec" ] || [ ! -x "$libexec/$program" ]; then
            echo "SKIP: $program is not installed (tools/deps.sh --test installs it)"
            exit 77
        fi
    done
fi

work=$(mktemp -d /tmp/keyloom-mutter.XXXXXX)
bus_pid= ; mutter_pid=
load_pids=() ; portal_pids=()
cleanup() {
    for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
    for p in "${portal_pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
    [ -n "$mutter_pid" ] && kill "$mutter_pid" 2>/dev/null && wait "$mutter_pid" 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
    # The document portal the bus started keeps run/doc mounted until it has seen the bus go.
    for _ in $(seq 50); do
        rm -rf "$work" 2>/dev/null && break
        sleep 0.1
    done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -m 700 "$work/run" "$work/home" "$work/config" "$work/data"
display=keyloom-mutter
# Services the bus starts on demand get the session's display too.
base_env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
          XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" LANG=C.UTF-8
          XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME WAYLAND_DISPLAY="$display"
          NO_AT_BRIDGE=1 GTK_A11Y=none GSETTINGS_BACKEND=memory)

"${base_env[@]}" dbus-daemon --session --nofork --nopidfile --print-address=3 \
    3>"$work/bus" 2>"$work/bus.log" &
bus_pid=$!
for _ in $(seq 100); do
    [ -s "$work/bus" ] && break
    sleep 0.05
done
address=$(head -n1 "$work/bus")
[ -n "$address" ] || { echo "muttersession: dbus-daemon did not start" >&2; cat "$work/bus.log" >&2; exit 1; }

"${base_env[@]}" DBUS_SESSION_BUS_ADDRESS="$address" \
    mutter --headless --wayland --no-x11 --virtual-monitor 1280x800 --wayland-display="$display" \
    >"$work/mutter.log" 2>&1 &
mutter_pid=$!
ready=
for _ in $(seq 200); do
    if [ -S "$work/run/$display" ] &&
        DBUS_SESSION_BUS_ADDRESS="$address" dbus-send --session --print-reply \
            --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
            string:org.gnome.Mutter.RemoteDesktop 2>/dev/null | grep -q 'boolean true'; then
        ready=1
        break
    fi
    kill -0 "$mutter_pid" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$ready" ]; then
    echo "muttersession: mutter did not start" >&2; cat "$work/mutter.log" >&2; exit 1
fi

has_name() {
    DBUS_SESSION_BUS_ADDRESS="$address" dbus-send --session --print-reply \
        --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null |
        grep -q 'boolean true'
}
# Waits up to a minute for CONDITION (a command); false when it never held.
wait_for() {
    for _ in $(seq 600); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
# xdg-desktop-portal-gnome offers RemoteDesktop only once it has found mutter's. Asked only once
# it owns its name: a call to a name nobody owns has the bus start a second backend.
gnome_backend_up() {
    local offered
    has_name org.freedesktop.impl.portal.desktop.gnome || return 1
    offered=$(DBUS_SESSION_BUS_ADDRESS="$address" dbus-send --session --print-reply \
        --dest=org.freedesktop.impl.portal.desktop.gnome /org/freedesktop/portal/desktop \
        org.freedesktop.DBus.Introspectable.Introspect 2>/dev/null)
    [[ $offered == *org.freedesktop.impl.portal.RemoteDesktop* ]]
}
start_portal_program() {
    "${base_env[@]}" DBUS_SESSION_BUS_ADDRESS="$address" "$libexec/$1" >"$work/$1.log" 2>&1 &
    portal_pids+=($!)
}
if [ -n "$portals" ]; then
    # One backend only: mutter 48 gives its dialog connection (org.gnome.Mutter.ServiceChannel)
    # to the last backend that asked and closes the earlier one's, which then serves nothing but
    # settings. So xdg-desktop-portal starts only once the backend owns its name; otherwise it
    # has the bus start a second one.
    start_portal_program xdg-permission-store
    start_portal_program xdg-desktop-portal-gnome
    up=
    if wait_for gnome_backend_up; then
        start_portal_program xdg-desktop-portal
        wait_for has_name org.freedesktop.portal.Desktop && up=1
    fi
    if [ -z "$up" ]; then
        echo "muttersession: the portals did not start" >&2
        cat "$work"/xdg-*.log >&2
        exit 1
    fi
fi

if [ "${KEYLOOM_CPU_LOAD:-}" = 1 ]; then
    for _ in $(seq "$(nproc)"); do
        ( while :; do :; done ) &
        load_pids+=($!)
    done
    for p in "${load_pids[@]}"; do
        kill -0 "$p" 2>/dev/null || { echo "muttersession: the CPU load did not start" >&2; exit 1; }
    done
    echo "muttersession: ${#load_pids[@]} busy loops keep every core loaded"
fi

extra=()
for name in LSAN_OPTIONS UBSAN_OPTIONS ASAN_OPTIONS CI KEYLOOM_E2E_RUNS KEYLOOM_CPU_LOAD; do
    [ -n "${!name:-}" ] && extra+=("$name=${!name}")
done
"${base_env[@]}" DBUS_SESSION_BUS_ADDRESS="$address" WAYLAND_DISPLAY="$display" "${extra[@]}" "$@"
rc=$?
if [ "${KEYLOOM_MUTTER_LOG:-}" = 1 ]; then cat "$work/mutter.log" "$work"/xdg-*.log >&2 2>/dev/null; fi
exit $rc
