#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# The picker of the real keyloom executable, driven from outside with xdotool against xterm.
# Runs inside tests/e2e/xsession.sh. Usage: picker_app_test.sh KEYLOOM
set -uo pipefail
keyloom=$1
source "$(dirname "$0")/../lib.sh"

write_four_snippets

if [ "${KEYLOOM_WM:-jwm}" = xfwm4 ]; then
    setting=$(DBUS_SESSION_BUS_ADDRESS=$(cat "$KEYLOOM_WM_BUS_FILE" 2>/dev/null) \
        xfconf-query -c xfwm4 -p /general/prevent_focus_stealing 2>/dev/null)
    [ "$setting" = true ] && pass "setup: xfwm4 prevents focus stealing" \
        || fail "setup: xfwm4 prevents focus stealing (got '$setting')"
fi

out="$work/typed"
start_terminal "$out" pickerterm
start_keyloom "$keyloom"
focus_terminal

# Waits for the picker (a window of keyloom holding the focus); prints its id.
wait_picker() {
    for _ in $(seq 50); do
        local w
        w=$(xdotool getwindowfocus 2>/dev/null)
        if [ -n "$w" ] && [ "$w" != "$term_win" ] \
            && [ "$(xdotool getwindowpid "$w" 2>/dev/null)" = "$app_pid" ]; then
            echo "$w"; return 0
        fi
        sleep 0.1
    done
    return 1
}

# --- Ctrl+Alt+Space opens the picker at the pointer, focused; a query and Return type the pick.
xdotool mousemove 400 300
xdotool key ctrl+alt+space
if panel=$(wait_picker); then
    pass "Ctrl+Alt+Space opens a focused picker"
    eval "$(xdotool getwindowgeometry --shell "$panel")"
    [ "$X" = 400 ] && [ "$Y" = 300 ] && pass "picker opens at the pointer" \
        || fail "picker opens at the pointer (at $X,$Y)"
else
    fail "Ctrl+Alt+Space opens a focused picker"
fi
xdotool type --delay 30 "main"
xdotool key Return
expect_file "$out" "12 Main Street" "Return types the chosen snippet into the terminal"

# --- Escape closes it; nothing is typed and the terminal has the focus again.
: >"$out"
xdotool key ctrl+alt+space
wait_picker >/dev/null || fail "picker opens a second time"
xdotool key Escape
sleep 2
[ -s "$out" ] && fail "Escape types nothing (got '$(cat "$out")')" || pass "Escape types nothing"
xdotool type --delay 30 "ok"
expect_file "$out" "ok" "after Escape the terminal has the keyboard again"

# --- Ctrl+Alt+5 with four snippets does nothing.
: >"$out"
xdotool key ctrl+alt+5
sleep 2.5
grep -q '[A-Za-z0-9]' "$out" && fail "Ctrl+Alt+5 with four snippets types nothing (got '$(cat "$out")')" \
    || pass "Ctrl+Alt+5 with four snippets types nothing"

# --- The picker carries the hot-key press's time (window managers that prevent focus stealing
# compare it with the time of the user's last action in the window they were in; a GTK terminal
# records every key press there). The chord stays held: until its release Qt has seen nothing
# newer than the press.
# The X time of the user's last action in WINDOW (through its _NET_WM_USER_TIME_WINDOW).
user_time() {
    local w=$1 tw
    tw=$(xprop -id "$w" _NET_WM_USER_TIME_WINDOW 2>/dev/null | sed -n 's/.*window id # //p')
    xprop -id "${tw:-$w}" _NET_WM_USER_TIME 2>/dev/null | sed -n 's/.* = //p'
}
vte_out="$work/vte"
: >"$vte_out"
sakura -t pickervte -e "$(receiving_command "$vte_out")" >/dev/null 2>&1 &
pids+=($!)
vte_win=$(xdotool search --sync --name '^pickervte$' | head -n1)
xdotool windowactivate --sync "$vte_win" >/dev/null 2>&1; sleep 0.5
xdotool type --delay 30 "abc"
expect_file "$vte_out" "abc" "setup: the GTK terminal has the keyboard"
sleep 0.3
xdotool keydown ctrl+alt+space
if panel=$(wait_picker); then
    pass "the picker takes the keyboard from a GTK terminal just typed in"
    # The panel: keyloom's visible window of the panel's size.
    stamped=
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 380x320' \
            && { stamped=$(user_time "$w"); break; }
    done
    typed=$(user_time "$vte_win")
    [ -n "$typed" ] && [ -n "$stamped" ] && [ "$stamped" -ge "$typed" ] \
        && pass "the picker's user time is the hot key's, after the last key in the terminal" \
        || fail "the picker's user time is the hot key's, after the last key in the terminal ('$stamped' < '$typed')"
    xdotool keyup space alt ctrl
    xdotool key Escape
else
    xdotool keyup space alt ctrl
    fail "the picker takes the keyboard from a GTK terminal just typed in"
fi

finish
