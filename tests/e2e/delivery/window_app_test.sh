#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# A delivery stays in the window it began in, with the real keyloom executable and two xterms:
# the active window changing before keys the layout lacks are bound never holds the X server (a
# watchdog asks the server every 0.1 s and fails on any answer slower than 2 s); the keyboard
# moving to another window mid-delivery stops it there (nothing more typed, `keyloom type` exits
# 1 and says why); Keyloom's own Snippets window is typed into (its editor gets the text
# exactly), not waited for.
# Runs inside tests/e2e/xsession.sh; KEYLOOM_E2E_BUSY=1 adds a busy loop per core,
# KEYLOOM_E2E_REPEAT sets how often each case runs (default 4).
# Usage: window_app_test.sh KEYLOOM
set -uo pipefail
keyloom=$1
source "$(dirname "$0")/../lib.sh"
export QT_LOGGING_RULES="keyloom.typing.info=true"
repeat=${KEYLOOM_E2E_REPEAT:-4}

busy_loops_if_asked

slow="the quick brown fox jumps over the lazy dog and runs on across the field"
# Off the us layout: each of these needs a spare key bound and pressed.
off="Gr$(printf '\u00fc\u00dfe \u00e4\u00f6 \u03b1\u03b2\u03b3 \u00c4rger') end"
short="xyz $(printf '\u00e4\u03b1\u20ac')"
mkdir -p "$XDG_CONFIG_HOME/keyloom"
json=$(printf '[{"id":"11111111-1111-4111-8111-111111111111","title":"Slow","text":"%s"},
 {"id":"22222222-2222-4222-8222-222222222222","title":"Off","text":"%s"},
 {"id":"33333333-3333-4333-8333-333333333333","title":"Short","text":"%s"}]' "$slow" "$off" "$short")
printf '{"snippets":{"$data":"%s"},"typingSpeed":15,"humanize":false,"typingMode":"type"}' \
    "$(b64 "$json")" >"$XDG_CONFIG_HOME/keyloom/Keyloom.json"

appended() { tail -c +$(($2 + 1)) "$1"; }
is_prefix() { case "$2" in "$1"*) return 0 ;; esac; return 1; }
wait_growth() {
    for _ in $(seq 100); do [ "$(mark "$1")" -gt "$2" ] && return 0; sleep 0.05; done
    return 1
}
activate() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"
    for _ in $(seq 60); do [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0; sleep 0.05; done
    return 1
}
# Waits for PID up to SECONDS; its exit status, or 124 when it is still running.
wait_for() {
    local pid=$1 seconds=$2
    for _ in $(seq $((seconds * 10))); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid"; return $?; }
        sleep 0.1
    done
    return 124
}

a_out="$work/a"; b_out="$work/b"
start_terminal "$b_out" windowb; b_win=$term_win
start_terminal "$a_out" windowa; a_win=$term_win
start_keyloom "$keyloom"

# The watchdog: the server answers every 0.1 s, or the stall is written down.
stalls="$work/stalls"; : >"$stalls"
(
    while :; do
        start=$(date +%s%N)
        timeout 10 xprop -root _NET_ACTIVE_WINDOW >/dev/null 2>&1
        took=$((($(date +%s%N) - start) / 1000000))
        [ "$took" -gt 2000 ] && echo "$took" >>"$stalls"
        sleep 0.1
    done
) &
pids+=($!)

# --- The active window changes while the delivery waits (Shift held), before any key the layout
# lacks is bound: the delivery types into the window the keyboard went to, and the server never
# stops answering.
exact=0; frozen=0
for i in $(seq "$repeat"); do
    activate "$a_win" || fail "setup: window A is active ($i)"
    at_a=$(mark "$a_out"); at_b=$(mark "$b_out")
    xdotool keydown Shift_L
    "$keyloom" type 2 >"$work/type.out" 2>&1 &
    tp=$!
    sleep 2
    activate "$b_win" || fail "setup: window B is active ($i)"
    sleep 0.2
    xdotool keyup Shift_L
    wait_for "$tp" 30; rc=$?
    if [ $rc -eq 124 ]; then
        frozen=$((frozen + 1))
        kill -9 "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null
        kill "$tp" 2>/dev/null
        start_keyloom "$keyloom"
        continue
    fi
    [ $rc -eq 0 ] && [ "$(appended "$b_out" "$at_b")" = "$off" ] && [ "$(mark "$a_out")" = "$at_a" ] \
        && exact=$((exact + 1)) \
        || echo "run $i: rc $rc, B got '$(appended "$b_out" "$at_b")', A got '$(appended "$a_out" "$at_a")'"
done
[ "$frozen" -eq 0 ] && [ ! -s "$stalls" ] \
    && pass "active window changed before spare keys: the X server never stalled ($repeat runs)" \
    || fail "active window changed before spare keys: the X server never stalled ($frozen hung, stalls: $(tr '\n' ' ' <"$stalls"))"
[ "$exact" -eq "$repeat" ] \
    && pass "active window changed before spare keys: exact in the new window ($exact of $repeat)" \
    || fail "active window changed before spare keys: exact in the new window ($exact of $repeat)"

# --- The keyboard moves to another window mid-delivery: the delivery stops there.
clean=0
for i in $(seq "$repeat"); do
    activate "$a_win" || fail "setup: window A is active ($i)"
    at_a=$(mark "$a_out"); at_b=$(mark "$b_out")
    "$keyloom" type 1 >"$work/type.out" 2>&1 &
    tp=$!
    wait_growth "$a_out" "$at_a"; sleep 0.8
    activate "$b_win" || fail "setup: window B is active ($i)"
    wait_for "$tp" 20; rc=$?
    sleep 0.5
    got=$(appended "$a_out" "$at_a")
    if [ $rc -eq 1 ] && [ "$(mark "$b_out")" = "$at_b" ] && [ -n "$got" ] && [ "$got" != "$slow" ] \
        && is_prefix "$got" "$slow" && grep -q 'the window changed' "$work/type.out"; then
        clean=$((clean + 1))
    else
        echo "run $i: rc $rc, B got '$(appended "$b_out" "$at_b")', A got '$got', said '$(cat "$work/type.out")'"
    fi
done
[ "$clean" -eq "$repeat" ] \
    && pass "focus moved mid-delivery: nothing in the new window, exit 1, the reason said ($clean of $repeat)" \
    || fail "focus moved mid-delivery: nothing in the new window, exit 1, the reason said ($clean of $repeat)"
grep -q 'delivery stopped: .*the window changed' "$work/keyloom.log" \
    && pass "focus moved mid-delivery: the app says so" || fail "focus moved mid-delivery: the app says so"

# --- Keyloom's own Snippets window is a window like any other: the text goes into its editor,
# exactly (characters off the layout included), with no wait.
snippet_texts() { "$keyloom" list --json | python3 -c 'import json, sys; [print(json.dumps(s["text"])) for s in json.load(sys.stdin)]'; }
timeout 10 "$keyloom" >/dev/null 2>&1
win=
for _ in $(seq 60); do
    active=$(xdotool getactivewindow 2>/dev/null)
    if [ -n "$active" ] && [ "$(xdotool getwindowpid "$active" 2>/dev/null)" = "$app_pid" ] \
        && [ "$(xdotool getwindowname "$active" 2>/dev/null)" = Snippets ]; then
        win=$active; break
    fi
    sleep 0.05
done
if [ -n "$win" ]; then
    pass "setup: the Snippets window is active"
    exact=0
    for i in $(seq "$repeat"); do
        activate "$win" || fail "setup: the Snippets window is active again ($i)"
        # A row of the list, then the editor beside it, the cursor at the end of its text.
        eval "$(xdotool getwindowgeometry --shell "$win")"
        xdotool mousemove $((X + 100)) $((Y + 85)) click 1; sleep 0.2
        xdotool key Home; sleep 0.2 # the first snippet
        xdotool mousemove $((X + WIDTH * 7 / 10)) $((Y + HEIGHT / 2)) click 1; sleep 0.2
        xdotool key ctrl+End; sleep 0.2
        snippet_texts >"$work/texts.before"
        at_a=$(mark "$a_out"); at_b=$(mark "$b_out")
        timeout 15 "$keyloom" type 3 >"$work/type.out" 2>&1; rc=$?
        # The editor saves what it is given as the snippet's text.
        changed=
        for _ in $(seq 30); do
            snippet_texts >"$work/texts.after"
            changed=$(diff "$work/texts.before" "$work/texts.after" | grep -c '^>')
            [ "$changed" -gt 0 ] && break
            sleep 0.1
        done
        sleep 0.3; snippet_texts >"$work/texts.after"
        was=$(diff "$work/texts.before" "$work/texts.after" | sed -n 's/^< //p')
        now=$(diff "$work/texts.before" "$work/texts.after" | sed -n 's/^> //p')
        # What the editor held, then the typed snippet as it was (it may be the one edited).
        want=$(python3 -c 'import json, sys; print(json.dumps(json.loads(sys.argv[1]) + json.loads(sys.argv[2])))' \
            "${was:-\"\"}" "$(sed -n 3p "$work/texts.before")")
        if [ $rc -eq 0 ] && [ "$(printf '%s\n' "$now" | wc -l)" = 1 ] && [ "$now" = "$want" ] \
            && [ "$(mark "$a_out")" = "$at_a" ] && [ "$(mark "$b_out")" = "$at_b" ]; then
            exact=$((exact + 1))
        else
            echo "run $i: rc $rc ($(cat "$work/type.out")), the snippet was $was, is $now"
        fi
    done
    [ "$exact" -eq "$repeat" ] \
        && pass "Snippets editor focused: the text arrives there exactly, nowhere else ($exact of $repeat)" \
        || fail "Snippets editor focused: the text arrives there exactly, nowhere else ($exact of $repeat)"
else
    fail "setup: the Snippets window is active"
fi

kill -0 "$app_pid" 2>/dev/null && pass "keyloom still runs" || fail "keyloom still runs"
finish
