#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Runs one command inside a private X session: Xvfb on a display it picks itself, jwm with the
# tests' own config, a private runtime and config folder. Everything it starts is stopped on exit.
# Usage: xsession.sh COMMAND [ARGS...]
# KEYLOOM_WM=xfwm4: xfwm4 (focus-stealing prevention on, its private bus address in the file
# $KEYLOOM_WM_BUS_FILE) instead of jwm; KEYLOOM_NO_WM=1: no window manager. With
# KEYLOOM_CPU_LOAD=1 one busy loop per core runs for the whole session.
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/session_lib.sh"
session_begin x

mkdir -m 700 "$work/run" "$work/config"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
session_track $xvfb_pid
session_wait 10 $xvfb_pid test -s "$work/display" || session_fail "Xvfb did not start" "$work/xvfb.log"
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_RUNTIME_DIR="$work/run"
export XDG_CONFIG_HOME="${KEYLOOM_TEST_CONFIG_HOME:-$work/config}"
export XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if [ -z "${KEYLOOM_NO_WM:-}" ]; then
    if [ "${KEYLOOM_WM:-jwm}" = xfwm4 ]; then
        dbus-run-session -- sh -c 'xfconf-query -c xfwm4 -p /general/prevent_focus_stealing \
            -n -t bool -s true; echo "$DBUS_SESSION_BUS_ADDRESS" >"$0"; exec xfwm4 --compositor=off --sm-client-disable' "$work/wm-bus" >"$work/wm.log" 2>&1 &
    else
        jwm -f "$here/jwmrc" >"$work/wm.log" 2>&1 &
    fi
    wm_pid=$!
    session_track $wm_pid
    # The window manager names itself on the root window (EWMH) once it manages windows.
    session_wait 10 $wm_pid wm_ready || session_fail "the window manager did not start" "$work/wm.log"
fi

session_cpu_load_if_asked
export KEYLOOM_WM_BUS_FILE="$work/wm-bus"
"$@"
