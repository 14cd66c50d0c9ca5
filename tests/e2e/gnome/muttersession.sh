#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Runs one command inside a private headless mutter (Wayland only, a 1280x800 virtual monitor)
# with a D-Bus session bus of its own, on which mutter serves its RemoteDesktop API.
# Everything it starts is stopped on exit.
# Usage: muttersession.sh COMMAND [ARGS...]
# The command sees WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, XDG_CONFIG_HOME
# and HOME. With KEYLOOM_CPU_LOAD=1 one busy loop per core runs for the whole session.
# Exits 77 (skipped) only when mutter or dbus-daemon is not installed.
set -uo pipefail
for tool in mutter dbus-daemon dbus-send; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (tools/deps.sh --test installs it)"
        exit 77
    fi
done

work=$(mktemp -d /tmp/keyloom-mutter.XXXXXX)
bus_pid= ; mutter_pid=
load_pids=()
cleanup() {
    for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
    [ -n "$mutter_pid" ] && kill "$mutter_pid" 2>/dev/null && wait "$mutter_pid" 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -m 700 "$work/run" "$work/home" "$work/config"
base_env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
          XDG_CONFIG_HOME="$work/config" LANG=C.UTF-8 XDG_SESSION_TYPE=wayland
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

display=keyloom-mutter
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
for name in LSAN_OPTIONS UBSAN_OPTIONS ASAN_OPTIONS CI KEYLOOM_E2E_RUNS; do
    [ -n "${!name:-}" ] && extra+=("$name=${!name}")
done
"${base_env[@]}" DBUS_SESSION_BUS_ADDRESS="$address" WAYLAND_DISPLAY="$display" "${extra[@]}" "$@"
rc=$?
if [ "${KEYLOOM_MUTTER_LOG:-}" = 1 ]; then cat "$work/mutter.log" >&2; fi
exit $rc
