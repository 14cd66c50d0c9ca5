#!/usr/bin/env bash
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

finish
