#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# The part of kdesession.sh that runs on the private session bus: starts KWin and the fake
# keyboard, then the command. See kdesession.sh.
set -uo pipefail
work=$KDESESSION_WORK
kwin_pid= ; seat_pid=
load_pids=()
cleanup() {
    exec 7>&- 2>/dev/null
    for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
    [ -n "$seat_pid" ] && kill "$seat_pid" 2>/dev/null && wait "$seat_pid" 2>/dev/null
    [ -n "$kwin_pid" ] && kill "$kwin_pid" 2>/dev/null && wait "$kwin_pid" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM

socket=keyloom-kwin
"$work/bin/kwin_wayland" --virtual --no-lockscreen --socket "$socket" --width 1280 --height 800 \
    >"$work/kwin.log" 2>&1 &
kwin_pid=$!
up=
for _ in $(seq 300); do
    kill -0 "$kwin_pid" 2>/dev/null || break
    if [ -S "$work/run/$socket" ] &&
        dbus-send --session --print-reply --dest=org.kde.KWin /KWin org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; then
        up=1; break
    fi
    sleep 0.05
done
if [ -z "$up" ]; then
    if ! kill -0 "$kwin_pid" 2>/dev/null; then
        # KWin itself gave up: it cannot run on this machine.
        echo "SKIP: kwin_wayland cannot start here; its log:"; cat "$work/kwin.log"
        exit 77
    fi
    echo "kdesession: kwin_wayland runs but did not answer within 15 s:" >&2
    cat "$work/kwin.log" >&2
    exit 1
fi
export WAYLAND_DISPLAY=$socket KEYLOOM_SEAT=$work/seat KEYLOOM=$work/prefix/bin/keyloom

exec 7<>"$work/seat"
"$KDESESSION_FAKE_KEYBOARD" <&7 >"$work/seat.log" 2>&1 &
seat_pid=$!
for _ in $(seq 100); do
    grep -q ready "$work/seat.log" 2>/dev/null && break
    sleep 0.05
done
grep -q ready "$work/seat.log" || { echo "kdesession: no fake keyboard:" >&2; cat "$work/seat.log" >&2; exit 1; }

if [ "${KEYLOOM_CPU_LOAD:-}" = 1 ]; then
    for _ in $(seq "$(nproc)"); do
        ( while :; do :; done ) &
        load_pids+=($!)
    done
    for p in "${load_pids[@]}"; do
        kill -0 "$p" 2>/dev/null || { echo "kdesession: the CPU load did not start" >&2; exit 1; }
    done
    echo "kdesession: ${#load_pids[@]} busy loops keep every core loaded"
fi

"$@"
