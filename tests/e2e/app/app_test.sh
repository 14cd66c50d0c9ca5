#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# End-to-end checks of the keyloom executable. Runs inside tests/e2e/xsession.sh (DISPLAY,
# XDG_CONFIG_HOME and XDG_RUNTIME_DIR are private to this run). Usage: app_test.sh KEYLOOM
set -uo pipefail
keyloom=$1
chord_owner=$2
source "$(dirname "$0")/../lib.sh"

config="$XDG_CONFIG_HOME/keyloom"
mkdir -p "$config"

# After a while FILE holds no snippet text. (Without a grab the terminal itself receives the
# chord and may echo a meta character for it; letters would only come from a delivery.)
expect_no_snippet() {
    local file=$1 name=$2
    sleep 2.5
    grep -q '[A-Za-z]' "$file" && fail "$name (got '$(cat "$file")')" || pass "$name"
}

# --- 1. A test launch uses a freshly erased suite and registers no hot key.
printf '{"snippets":{"$data":"%s"}}' \
    "$(b64 '[{"id":"6E9A7C5B-3F0D-4B8E-9A1C-2D3E4F5A6B7C","title":"Old","text":"left over"}]')" \
    >"$config/Keyloom.UITests.json"
printf '{"snippets":{"$data":"%s"}}' \
    "$(b64 '[{"id":"0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0","title":"Mine","text":"user text"}]')" \
    >"$config/Keyloom.json"
cp "$config/Keyloom.json" "$work/user.json"

start_terminal "$work/typed1" term1
start_keyloom "$keyloom" -uiTesting
if [ -e "$config/Keyloom.UITests.json" ]; then fail "test launch erases its suite"; else pass "test launch erases its suite"; fi
xdotool key --clearmodifiers ctrl+alt+1
expect_no_snippet "$work/typed1" "test launch registers no hot key"
cmp -s "$config/Keyloom.json" "$work/user.json" && pass "test launch leaves the user's file alone" \
    || fail "test launch leaves the user's file alone"
stop_keyloom

# --- 2. A normal launch registers the hot keys; a chord another program owns is skipped and
# the other nine still work.
write_four_snippets
"$chord_owner" 3 >"$work/owner.out" &
pids+=($!)
for _ in $(seq 50); do grep -q ready "$work/owner.out" && break; sleep 0.1; done

typed="$work/typed2"
start_terminal "$typed" term2
start_keyloom "$keyloom"
focus_terminal
at=$(mark "$typed"); xdotool key ctrl+alt+1
expect_appended "$typed" "$at" "hello there" "normal launch: Ctrl+Alt+1 types the first snippet"
at=$(mark "$typed"); xdotool key ctrl+alt+4
expect_appended "$typed" "$at" "555 0100" "Ctrl+Alt+4 types the fourth snippet"
at=$(mark "$typed"); xdotool key ctrl+alt+3; sleep 2.5
[ "$(mark "$typed")" = "$at" ] && pass "Ctrl+Alt+3, owned by another program, types nothing" \
    || fail "Ctrl+Alt+3, owned by another program, types nothing"
at=$(mark "$typed"); xdotool key ctrl+alt+2
expect_appended "$typed" "$at" "12 Main Street" "Ctrl+Alt+2 still works beside the refused chord"

# --- 3. A second launch hands over to the first, which shows its "Snippets" window.
timeout --foreground 10 "$keyloom" >"$work/second.log" 2>&1
rc=$?
[ $rc -eq 0 ] && pass "second launch exits at once" || fail "second launch exits at once (rc $rc)"
kill -0 "$app_pid" 2>/dev/null && pass "first instance keeps running" || fail "first instance keeps running"
win=$(xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Snippets$' 2>/dev/null | head -n1)
[ -n "$win" ] && pass "second launch opens Snippets in the first" || fail "second launch opens Snippets in the first"
if [ -n "$win" ]; then
    active=
    for _ in $(seq 30); do
        active="$(xdotool getactivewindow getwindowpid 2>/dev/null) $(xdotool getactivewindow getwindowname 2>/dev/null)"
        [ "$active" = "$app_pid Snippets" ] && break
        sleep 0.1
    done
    [ "$active" = "$app_pid Snippets" ] && pass "Snippets window is active" \
        || fail "Snippets window is active (active: $active)"
fi

# --- 4. "Quit" from the tray menu ends the process.
# The tray icon is keyloom's visible window titled after the app.
tray=
for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Keyloom" ] && { tray=$w; break; }
done
if [ -n "${tray:-}" ]; then
    eval "$(xdotool getwindowgeometry --shell "$tray")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
    sleep 0.5
    xdotool key Up Return   # "Quit" is the last item
    for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && fail "Quit ends the process" || pass "Quit ends the process"
else
    fail "tray icon found"
fi
stop_keyloom

# --- 5. SIGTERM (a session ending) quits the way "Quit" does.
start_keyloom "$keyloom"
kill -TERM "$app_pid"
rc=124
for _ in $(seq 50); do
    kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid"; rc=$?; break; }
    sleep 0.1
done
[ $rc -eq 0 ] && pass "SIGTERM quits cleanly" || fail "SIGTERM quits cleanly (status $rc)"

finish
