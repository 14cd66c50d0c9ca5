#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Deliveries of the real keyloom executable around what the user does meanwhile, into xterm (and
# a VTE terminal for paste). Runs inside tests/e2e/xsession.sh. With KEYLOOM_E2E_BUSY=1 one busy
# loop per core runs throughout. For figures: KEYLOOM_E2E_REPEAT=N runs each repeated case (the
# tray menu, the picker, kill -9, the polled clipboard, the terminal that asks) N times, and
# KEYLOOM_E2E_ONLY="kill poller" runs only the cases named (basics menu picker nofree sigterm
# kill paste poller confirm). Usage: delivery_app_test.sh KEYLOOM
set -uo pipefail
keyloom=$1
source "$(dirname "$0")/../lib.sh"
export QT_LOGGING_RULES="keyloom.typing.info=true"

busy_loops_if_asked
want() { [ -z "${KEYLOOM_E2E_ONLY:-}" ] || [[ " $KEYLOOM_E2E_ONLY " == *" $1 "* ]]; }
# How often a repeated case runs: its default, or KEYLOOM_E2E_REPEAT.
runs_of() { echo "${KEYLOOM_E2E_REPEAT:-$1}"; }

slow="the quick brown fox jumps over the lazy dog and runs on across the field"
second="second"
off="abc $(printf '\u20ac\u00a7 \u0103\u0219') end"   # the first character off the us layout is the euro

# MODE: type or paste.
write_config() {
    local mode=$1
    mkdir -p "$XDG_CONFIG_HOME/keyloom"
    local json
    json=$(printf '[{"id":"11111111-1111-4111-8111-111111111111","title":"Slow","text":"%s"},
 {"id":"22222222-2222-4222-8222-222222222222","title":"Two","text":"%s"},
 {"id":"33333333-3333-4333-8333-333333333333","title":"Off","text":"%s"},
 {"id":"44444444-4444-4444-8444-444444444444","title":"Lines","text":"one\\r\\ntwo"}]' "$slow" "$second" "$off")
    printf '{"snippets":{"$data":"%s"},"typingSpeed":15,"humanize":false,"typingMode":"%s"}' \
        "$(b64 "$json")" "$mode" >"$XDG_CONFIG_HOME/keyloom/Keyloom.json"
}

# Bytes in FILE after MARK that are neither printable nor a line break.
strays() { tail -c +$(($2 + 1)) "$1" | LC_ALL=C tr -d '[:print:]\n' | wc -c; }
appended() { tail -c +$(($2 + 1)) "$1"; }
caps_on() { xset q | grep -q 'Caps Lock: *on'; }
keymap() { xmodmap -pke; }
# Waits until FILE grows past MARK (a delivery has begun to arrive).
wait_growth() {
    for _ in $(seq 100); do [ "$(mark "$1")" -gt "$2" ] && return 0; sleep 0.05; done
    return 1
}
# Waits up to ~6 s until FILE stops growing for 1.5 s.
settle() {
    local last=-1 now
    for _ in $(seq 40); do
        now=$(mark "$1")
        [ "$now" = "$last" ] && return 0
        last=$now
        sleep 1.5
    done
}
is_prefix() { case "$2" in "$1"*) return 0 ;; esac; return 1; }

write_config type
out="$work/typed"
start_terminal "$out" deliveryterm
keymap >"$work/keymap.before"
start_keyloom "$keyloom"
focus_terminal
[ "$(xdotool getactivewindow)" = "$term_win" ] && pass "setup: the terminal is active" \
    || fail "setup: the terminal is active"

if want basics; then
# --- Held Ctrl+Alt pauses the delivery; nothing leaks; it resumes on release.
at=$(mark "$out"); xdotool key ctrl+alt+1
wait_growth "$out" "$at"; sleep 0.6
xdotool keydown Control_L Alt_L; sleep 0.3
during=$(mark "$out"); sleep 1.2
after=$(mark "$out")
xdotool keyup Alt_L Control_L
expect_appended "$out" "$at" "$slow" "held Ctrl+Alt: the text arrives exactly once released"
[ "$during" = "$after" ] && pass "held Ctrl+Alt: nothing is typed while they are held" \
    || fail "held Ctrl+Alt: nothing is typed while they are held ($during -> $after)"
[ "$(strays "$out" "$at")" = 0 ] && pass "held Ctrl+Alt: no control character" \
    || fail "held Ctrl+Alt: no control character ($(strays "$out" "$at"))"

# --- A hot key whose modifiers are let go before its key: the key still holds the keyboard
# grabbed for us, so nothing may be typed until it is up; then the whole text arrives.
at=$(mark "$out")
xdotool keydown ctrl+alt+2; sleep 0.2; xdotool keyup ctrl alt; sleep 0.8
during=$(mark "$out")
xdotool keyup 2
expect_appended "$out" "$at" "$second" "hot key released modifiers first: the text arrives whole"
[ "$during" = "$at" ] && pass "hot key released modifiers first: nothing is typed while its key is down" \
    || fail "hot key released modifiers first: nothing is typed while its key is down ($at -> $during)"

# --- A second hot key while the first delivery runs replaces it cleanly.
at=$(mark "$out"); xdotool key ctrl+alt+1
wait_growth "$out" "$at"; sleep 0.5
xdotool keydown Control_L Alt_L; sleep 0.2; xdotool key 2; sleep 0.2; xdotool keyup Alt_L Control_L
settle "$out"
got=$(appended "$out" "$at")
if [ "${got%"$second"}" != "$got" ] && is_prefix "${got%"$second"}" "$slow"; then
    pass "second hot key: the first stops, the second arrives whole"
else
    fail "second hot key: the first stops, the second arrives whole (got '$got')"
fi
[ "$(strays "$out" "$at")" = 0 ] && pass "second hot key: no control character" \
    || fail "second hot key: no control character"
fi

# Keyloom's visible windows, one id a line.
app_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | sort; }
# Opens the tray menu with a right click on the icon; true once a window of ours shows that was
# not there before (the click also takes away a tray message still showing).
open_tray_menu() {
    app_windows >"$work/windows.before"
    for _ in 1 2 3; do
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
        sleep 0.4
        [ -n "$(app_windows | comm -13 "$work/windows.before" -)" ] && return 0
    done
    return 1
}

# --- The tray menu opened mid-delivery takes no keystroke and activates nothing; closed within
# a moment, the delivery goes on in the window that gets the keyboard back. Left open, it is
# waited for only a moment: the delivery stops and says why.
if want menu; then
tray=
for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Keyloom" ] && { tray=$w; break; }
done
if [ -n "$tray" ]; then
    eval "$(xdotool getwindowgeometry --shell "$tray")"
    n=$(runs_of 1); closed=0; started=0; left=0
    for i in $(seq "$n"); do
        focus_terminal
        at=$(mark "$out"); xdotool key ctrl+alt+1
        wait_growth "$out" "$at"; sleep 0.3
        open_tray_menu || echo "run $i: the tray menu did not open"
        xdotool mousemove_relative 20 -20   # over an item, as a hand would be
        during=$(mark "$out"); sleep 0.5; after=$(mark "$out")
        xdotool key Escape    # closes the menu; the delivery goes on in the terminal
        sleep 0.3
        focus_terminal
        settle "$out"
        if [ "$during" = "$after" ] && [ "$(appended "$out" "$at")" = "$slow" ] \
            && kill -0 "$app_pid" 2>/dev/null; then
            closed=$((closed + 1))
        else
            echo "run $i: menu closed: typed meanwhile $during -> $after, got '$(appended "$out" "$at")'"
        fi

        # Started while the menu is open: it waits, then types into the window that gets the
        # keyboard back.
        focus_terminal
        at=$(mark "$out")
        open_tray_menu || echo "run $i: the tray menu did not open"
        "$keyloom" type 2 >"$work/type.out" 2>&1 &
        tp=$!
        sleep 1
        during=$(mark "$out")
        xdotool key Escape
        rc=124
        for _ in $(seq 100); do kill -0 "$tp" 2>/dev/null || { wait "$tp"; rc=$?; break; }; sleep 0.1; done
        [ $rc = 124 ] && kill "$tp" 2>/dev/null
        if [ $rc = 0 ] && [ "$during" = "$at" ] && [ "$(appended "$out" "$at")" = "$second" ]; then
            started=$((started + 1))
        else
            echo "run $i: started with the menu open: rc $rc ($(cat "$work/type.out")), typed meanwhile $at -> $during, got '$(appended "$out" "$at")'"
        fi

        stops=$(grep -c 'delivery failed: .*menu kept the keyboard' "$work/keyloom.log")
        at=$(mark "$out"); xdotool key ctrl+alt+1
        wait_growth "$out" "$at"; sleep 0.3
        open_tray_menu || echo "run $i: the tray menu did not open"
        sleep 3.5
        got=$(appended "$out" "$at")
        # The stop's tray message may have closed the menu already: this Escape then reaches the
        # terminal, and is not counted.
        xdotool key Escape
        sleep 0.3
        focus_terminal
        sleep 1.5
        if [ "$(appended "$out" "$at" | tr -d '\033')" = "$got" ] && [ "$got" != "$slow" ] \
            && is_prefix "$got" "$slow" \
            && [ "$(grep -c 'delivery failed: .*menu kept the keyboard' "$work/keyloom.log")" = $((stops + 1)) ]; then
            left=$((left + 1))
        else
            echo "run $i: menu left open: got '$got', then '$(appended "$out" "$at")'"
        fi
    done
    [ "$closed" = "$n" ] \
        && pass "tray menu closed mid-delivery: nothing typed while open, then the whole text, nothing activated ($closed of $n)" \
        || fail "tray menu closed mid-delivery: nothing typed while open, then the whole text, nothing activated ($closed of $n)"
    [ "$started" = "$n" ] \
        && pass "delivery started with the tray menu open: nothing typed meanwhile, then exact once it closed, exit 0 ($started of $n)" \
        || fail "delivery started with the tray menu open: nothing typed meanwhile, then exact once it closed, exit 0 ($started of $n)"
    [ "$left" = "$n" ] \
        && pass "tray menu left open: the delivery stops, nothing follows, the reason is given ($left of $n)" \
        || fail "tray menu left open: the delivery stops, nothing follows, the reason is given ($left of $n)"
else
    fail "tray icon found"
fi
fi

# --- The picker open when a delivery starts: closed within a moment (its hot key again), the
# text goes to the window that gets the keyboard back; left open, the delivery stops after a
# moment and says why, and nothing is typed anywhere.
picker_active() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "Pick a Snippet" ]; }
open_picker() {
    xdotool key ctrl+alt+space
    for _ in $(seq 60); do picker_active && return 0; sleep 0.05; done
    return 1
}
if want picker; then
    n=$(runs_of 1); closed=0; left=0
    for i in $(seq "$n"); do
        focus_terminal
        at=$(mark "$out")
        open_picker || echo "run $i: the picker did not open"
        "$keyloom" type 2 >"$work/type.out" 2>&1 &
        tp=$!
        sleep 1
        during=$(mark "$out")
        xdotool key ctrl+alt+space
        rc=124
        for _ in $(seq 100); do kill -0 "$tp" 2>/dev/null || { wait "$tp"; rc=$?; break; }; sleep 0.1; done
        [ $rc = 124 ] && kill "$tp" 2>/dev/null
        sleep 0.3
        if [ $rc = 0 ] && [ "$during" = "$at" ] && [ "$(appended "$out" "$at")" = "$second" ] \
            && [ "$(xdotool getactivewindow)" = "$term_win" ]; then
            closed=$((closed + 1))
        else
            echo "run $i: picker closed: rc $rc ($(cat "$work/type.out")), typed meanwhile $at -> $during, got '$(appended "$out" "$at")'"
        fi

        focus_terminal
        at=$(mark "$out")
        open_picker || echo "run $i: the picker did not open"
        started=$(date +%s%N)
        timeout 20 "$keyloom" type 2 >"$work/type.out" 2>&1; rc=$?
        waited=$((($(date +%s%N) - started) / 1000000))
        still=; picker_active && still=1
        xdotool key ctrl+alt+space
        for _ in $(seq 60); do [ "$(xdotool getactivewindow)" = "$term_win" ] && break; sleep 0.05; done
        if [ $rc = 3 ] && [ -n "$still" ] && [ "$(mark "$out")" = "$at" ] \
            && grep -q 'menu kept the keyboard' "$work/type.out"; then
            left=$((left + 1))
        else
            echo "run $i: picker left open: rc $rc ($(cat "$work/type.out")), picker still open: ${still:-no}, got '$(appended "$out" "$at")'"
        fi
        echo "run $i: picker left open: the delivery ended after $waited ms"
    done
    [ "$closed" = "$n" ] \
        && pass "picker closed within a moment: exact in the window that got the keyboard back, exit 0 ($closed of $n)" \
        || fail "picker closed within a moment: exact in the window that got the keyboard back, exit 0 ($closed of $n)"
    [ "$left" = "$n" ] \
        && pass "picker left open: the delivery stops with the reason, nothing typed ($left of $n)" \
        || fail "picker left open: the delivery stops with the reason, nothing typed ($left of $n)"
fi

if want basics; then
focus_terminal
# --- Ctrl held past the limit stops the delivery and says so.
at=$(mark "$out"); xdotool key ctrl+alt+1
wait_growth "$out" "$at"
xdotool keydown Control_L; sleep 6.5; xdotool keyup Control_L
settle "$out"
got=$(appended "$out" "$at")
[ -n "$got" ] && [ "$got" != "$slow" ] && is_prefix "$got" "$slow" && [ "$(strays "$out" "$at")" = 0 ] \
    && pass "Ctrl held 6 s: the delivery stops cleanly" \
    || fail "Ctrl held 6 s: the delivery stops cleanly (got '$got')"
grep -q 'delivery failed: .*Ctrl' "$work/keyloom.log" && pass "Ctrl held 6 s: the reason is given" \
    || fail "Ctrl held 6 s: the reason is given"

# --- Escape stops a delivery; afterwards Escape reaches the window again.
at=$(mark "$out"); xdotool key ctrl+alt+1
wait_growth "$out" "$at"; sleep 0.5
xdotool key Escape
settle "$out"
got=$(appended "$out" "$at")
[ -n "$got" ] && [ "$got" != "$slow" ] && is_prefix "$got" "$slow" \
    && pass "Escape stops the delivery" || fail "Escape stops the delivery (got '$got')"
at=$(mark "$out"); xdotool key Escape; sleep 1
[ "$(appended "$out" "$at" | od -An -tx1 | tr -d ' \n')" = 1b ] \
    && pass "Escape is released once the delivery ended" \
    || fail "Escape is released once the delivery ended"
fi

# --- No free key to bind: the characters off the layout are pasted amid typing, the text
# arrives whole, no failure shows, and the clipboard is what it was.
if want nofree; then
xkbcomp -w0 "$DISPLAY" "$work/full.xkb"
for k in $(xmodmap -pke | awk '$3 == "=" && NF == 3 {print $2}'); do
    xmodmap -e "keycode $k = F35" 2>/dev/null
done
sleep 1.5
[ -z "$(xmodmap -pke | awk '$3 == "=" && NF == 3')" ] && pass "setup: no free keycode" \
    || fail "setup: no free keycode"
printf 'clipboard before' | xclip -selection clipboard
failures=$(grep -c 'delivery failed' "$work/keyloom.log")
at=$(mark "$out"); xdotool key ctrl+alt+3
wait_growth "$out" "$at"
settle "$out"
got=$(appended "$out" "$at")
[ "$got" = "$off" ] && pass "no free key: the text arrives whole" \
    || fail "no free key: the text arrives whole (got '$got')"
[ "$(grep -c 'delivery failed' "$work/keyloom.log")" -eq "$failures" ] \
    && pass "no free key: no failure shows" || fail "no free key: no failure shows"
[ "$(xclip -o -selection clipboard 2>/dev/null)" = "clipboard before" ] \
    && pass "no free key: the clipboard is as it was" \
    || fail "no free key: the clipboard is as it was"
xkbcomp -w0 "$work/full.xkb" "$DISPLAY"
sleep 1.5
fi

# --- SIGTERM mid-delivery with Caps Lock on: Caps Lock and the keymap come back.
if want sigterm; then
caps_on || xdotool key Caps_Lock; sleep 0.3
caps_on && pass "setup: Caps Lock is on" || fail "setup: Caps Lock is on"
keymap >"$work/keymap.before"
focus_terminal
at=$(mark "$out"); xdotool key ctrl+alt+3
wait_growth "$out" "$at"; sleep 0.3
kill -TERM "$app_pid"
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$app_pid" 2>/dev/null
caps_on && pass "SIGTERM mid-delivery: Caps Lock is on again" \
    || fail "SIGTERM mid-delivery: Caps Lock is on again"
keymap | cmp -s - "$work/keymap.before" && pass "SIGTERM mid-delivery: the keymap is restored" \
    || fail "SIGTERM mid-delivery: the keymap is restored"
xdotool key Caps_Lock
start_keyloom "$keyloom"
fi

# --- kill -9 mid-delivery with Caps Lock on: nothing can run then; the next start repairs the
# keymap and Caps Lock, and says so. The record is private and holds no text.
if want kill; then
stop_keyloom
caps_on || xdotool key Caps_Lock; sleep 0.3
caps_on && pass "setup: Caps Lock is on" || fail "setup: Caps Lock is on"
keymap >"$work/keymap.before"
n=$(runs_of 3); changed=0; private=0; repaired=0
for i in $(seq "$n"); do
    start_keyloom "$keyloom"
    focus_terminal
    at=$(mark "$out"); xdotool key ctrl+alt+3
    wait_growth "$out" "$at"; sleep 0.3
    kill -KILL "$app_pid"; wait "$app_pid" 2>/dev/null
    # The kill came while the delivery had the keyboard changed, or this run shows nothing.
    ! caps_on && ! keymap | cmp -s - "$work/keymap.before" && changed=$((changed + 1))
    [ -f "$XDG_RUNTIME_DIR/keyloom-keyboard.json" ] \
        && [ "$(stat -c %a "$XDG_RUNTIME_DIR/keyloom-keyboard.json")" = 600 ] \
        && ! grep -q 'abc' "$XDG_RUNTIME_DIR/keyloom-keyboard.json" && private=$((private + 1))
    start_keyloom "$keyloom"
    for _ in $(seq 30); do caps_on && break; sleep 0.1; done
    if caps_on && keymap | cmp -s - "$work/keymap.before" && grep -q 'repaired the keyboard' "$work/keyloom.log"; then
        repaired=$((repaired + 1))
    else
        echo "run $i: Caps Lock $(caps_on && echo on || echo off), keymap $(keymap | cmp -s - "$work/keymap.before" && echo as before || echo changed)"
        # The next run starts from the keyboard as it was.
        caps_on || xdotool key Caps_Lock
        xmodmap "$work/keymap.before" 2>/dev/null
    fi
    stop_keyloom
done
[ "$changed" = "$n" ] && pass "setup: each kill left Caps Lock off and keys bound ($changed of $n)" \
    || fail "setup: each kill left Caps Lock off and keys bound ($changed of $n)"
[ "$private" = "$n" ] && pass "kill -9: a private record of the keyboard, without text ($private of $n)" \
    || fail "kill -9: a private record of the keyboard, without text ($private of $n)"
[ "$repaired" = "$n" ] && pass "kill -9 mid-delivery: the next start puts keymap and Caps Lock back and says so ($repaired of $n)" \
    || fail "kill -9 mid-delivery: the next start puts keymap and Caps Lock back and says so ($repaired of $n)"
[ ! -e "$XDG_RUNTIME_DIR/keyloom-keyboard.json" ] && pass "a clean quit leaves no keyboard record" \
    || fail "a clean quit leaves no keyboard record"
xdotool key Caps_Lock
start_keyloom "$keyloom"
fi

# --- Paste: into xterm (Shift+Insert, PRIMARY too) and a VTE terminal (Ctrl+Shift+V), with an
# image on the clipboard that survives.
stop_keyloom
write_config paste
printf '\x89PNG\r\n\x1a\n-not-really-an-image-%s' "$RANDOM" >"$work/image.png"
start_keyloom "$keyloom"
paste_into() {
    local file=$1 win=$2 name=$3
    xclip -selection clipboard -t image/png -i "$work/image.png"
    sleep 0.3
    xdotool windowactivate --sync "$win" >/dev/null 2>&1; sleep 0.4
    local at
    at=$(mark "$file"); xdotool key ctrl+alt+1
    expect_appended "$file" "$at" "$slow" "paste into $name: exact"
    # The restore follows the receiver's fetch (at the latest a few seconds after the chord).
    for _ in $(seq 60); do
        xclip -selection clipboard -o -t image/png 2>/dev/null | cmp -s - "$work/image.png" && break
        sleep 0.1
    done
    xclip -selection clipboard -o -t image/png 2>/dev/null | cmp -s - "$work/image.png" \
        && pass "paste into $name: the image on the clipboard survives" \
        || fail "paste into $name: the image on the clipboard survives"
}
if want paste; then
paste_into "$out" "$term_win" xterm

vte_out="$work/vte"
: >"$vte_out"
sakura -t vteterm -e "$(receiving_command "$vte_out")" >/dev/null 2>&1 &
pids+=($!)
vte_win=$(xdotool search --sync --name '^vteterm$' | head -n1)
sleep 1
[ -n "$vte_win" ] && paste_into "$vte_out" "$vte_win" "a VTE terminal (sakura)" \
    || fail "VTE terminal started"

# --- A Windows line ending pasted into a terminal arrives as one line break, as typed.
focus_terminal
at=$(mark "$out"); xdotool key ctrl+alt+4
expect_appended "$out" "$at" "$(printf 'one\ntwo')" "paste of a Windows line ending into xterm: one line break"
fi

# --- A program reading the clipboard every 0.25 s (as clipboard managers do) is not the
# receiver: it neither counts as the paste's fetch nor keeps the user's clipboard away.
if want poller; then
focus_terminal
printf 'the user copied this' | xclip -selection clipboard; sleep 0.3
( while :; do xclip -o -selection clipboard >/dev/null 2>&1; sleep 0.25; done ) &
poller=$!
n=$(runs_of 5); back=0; slowest=0; times=()
for i in $(seq "$n"); do
    at=$(mark "$out"); xdotool key ctrl+alt+2
    for _ in $(seq 100); do [ "$(appended "$out" "$at")" = "$second" ] && break; sleep 0.02; done
    arrived=$(date +%s%N)
    for _ in $(seq 200); do
        [ "$(xclip -o -selection clipboard 2>/dev/null)" = "the user copied this" ] && break
        sleep 0.05
    done
    took=$((($(date +%s%N) - arrived) / 1000000))
    times+=("$took")
    [ "$took" -gt "$slowest" ] && slowest=$took
    [ "$(appended "$out" "$at")" = "$second" ] && [ "$took" -le 3000 ] && back=$((back + 1))
done
kill "$poller" 2>/dev/null; wait "$poller" 2>/dev/null
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (n + 1) / 2 ))p")
[ "$back" = "$n" ] && pass "clipboard polled meanwhile: exact, the user's clipboard back within 3 s ($back of $n, median ${median} ms, slowest ${slowest} ms)" \
    || fail "clipboard polled meanwhile: exact, the user's clipboard back within 3 s ($back of $n, median ${median} ms, slowest ${slowest} ms)"
fi

# --- A terminal that asks before a multi-line paste: the user answers after 5 s and the text
# arrives.
if want confirm; then
xfce_out="$work/xfce"
: >"$xfce_out"
private_bus
DBUS_SESSION_BUS_ADDRESS=$private_bus_address NO_AT_BRIDGE=1 xfce4-terminal --disable-server \
    -T xfceterm -x sh -c "stty -icanon -echo; exec cat > '$xfce_out'" >/dev/null 2>&1 &
pids+=($!)
xfce_win=$(xdotool search --sync --name '^xfceterm$' | head -n1)
sleep 1.5
n=$(runs_of 1); asked=0; exact=0
for i in $(seq "$n"); do
    xdotool windowactivate --sync "$xfce_win" >/dev/null 2>&1; sleep 0.4
    printf 'the user copied this' | xclip -selection clipboard; sleep 0.3
    at=$(mark "$xfce_out"); xdotool key ctrl+alt+4
    dialog=
    for _ in $(seq 60); do
        case "$(xdotool getactivewindow getwindowname 2>/dev/null)" in *Unsafe*) dialog=1; break ;; esac
        sleep 0.1
    done
    [ -n "$dialog" ] && asked=$((asked + 1))
    sleep 5
    # The dialog's Paste button, by its mnemonic (xfce4-terminal 1.1 gives Cancel the focus).
    xdotool key alt+p
    got=
    for _ in $(seq 60); do
        got=$(appended "$xfce_out" "$at")
        [ "$got" = "$(printf 'one\ntwo')" ] && break
        sleep 0.1
    done
    # The terminal's own line ending after the pasted text, if any, is not ours.
    [ "$got" = "$(printf 'one\ntwo')" ] && exact=$((exact + 1)) \
        || echo "run $i: asked ${dialog:-no}, got '$got'"
    for _ in $(seq 60); do [ "$(xdotool getactivewindow)" = "$xfce_win" ] && break; sleep 0.05; done
done
[ "$asked" = "$n" ] && pass "setup: xfce4-terminal asks before the paste ($asked of $n)" \
    || fail "setup: xfce4-terminal asks before the paste ($asked of $n)"
[ "$exact" = "$n" ] && pass "paste confirmed after 5 s in xfce4-terminal: exact ($exact of $n)" \
    || fail "paste confirmed after 5 s in xfce4-terminal: exact ($exact of $n)"
# (xfce4-terminal takes the clipboard itself with the text it pasted from its question, so what
# the clipboard holds afterwards is the terminal's doing.)
fi
stop_keyloom

finish
