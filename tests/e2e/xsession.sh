#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Runs one command inside a private X session: Xvfb on a display it picks itself, jwm with the
# tests' own config, a private runtime and config folder. Everything it starts is stopped on exit.
# Usage: xsession.sh COMMAND [ARGS...]
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d /tmp/keyloom-x.XXXXXX)
xvfb_pid= ; wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -m 700 "$work/run" "$work/config"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "xsession: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_RUNTIME_DIR="$work/run"
export XDG_CONFIG_HOME="${KEYLOOM_TEST_CONFIG_HOME:-$work/config}"
export XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

if [ -z "${KEYLOOM_NO_WM:-}" ]; then
    # KEYLOOM_WM=xfwm4: a window manager with focus-stealing prevention, on a private bus.
    if [ "${KEYLOOM_WM:-jwm}" = xfwm4 ]; then
        dbus-run-session -- sh -c 'xfconf-query -c xfwm4 -p /general/prevent_focus_stealing \
            -n -t bool -s true; echo "$DBUS_SESSION_BUS_ADDRESS" >"$0"; exec xfwm4 --compositor=off --sm-client-disable' "$work/wm-bus" >"$work/wm.log" 2>&1 &
    else
        jwm -f "$here/jwmrc" >"$work/jwm.log" 2>&1 &
    fi
    wm_pid=$!
    # jwm owns the WM selection once it manages windows
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
fi

export KEYLOOM_WM_BUS_FILE="$work/wm-bus"
"$@"
rc=$?
exit $rc
