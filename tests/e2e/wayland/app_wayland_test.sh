#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# The keyloom executable in a headless sway (run inside waysession.sh): its hot keys are sway
# bindings that run its command line, it types the mixed-script text at 120 chars/s into a GTK
# window, pastes with the clipboard put back (also while another program reads it over and
# over), stops on "keyloom stop" and when the keyboard moves to another window, delivers a
# picked snippet into the window that had the keyboard, and takes its bindings away when it
# quits; what wtype leaves on the seat is not taken for the user's layout.
# KEYLOOM_E2E_REPEAT repeats the focus change mid-delivery.
# Usage: app_wayland_test.sh KEYLOOM GTK_RECEIVER
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
keyloom=$1
receiver=$2
source "$here/../lib.sh"

mixed=$'Plain ASCII: {x} [y] ~@#$%^&*_+|<>?\nLatin-1: café naïve Ñandú ÆØÅ ß ÿ ¿¡ «»\nOther Latin: Łódź Œuvre ĞİŞ ő ű Ž Ș\nCyrillic: Съешь же ещё этих булок\tGreek: Ωμέγα ΣΊΣΥΦΟΣ\nCJK: 漢字かなカナ한국어\nEmoji: 👨‍👩‍👧‍👦 🇩🇪 👍🏽 ❤️\nCombining: é ä́ ñ end'
long=$(printf 'x%.0s' $(seq 600))

# Six snippets: the shared four, the mixed text, a long one; typing at 120 chars/s, even rhythm.
mkdir -p "$XDG_CONFIG_HOME/keyloom"
MIXED="$mixed" LONG="$long" python3 - "$XDG_CONFIG_HOME/keyloom/Keyloom.json" <<'PY'
import base64, json, os, sys
texts = [("Greeting", "hello there"), ("Address", "12 Main Street"), ("Sign-off", "kind regards"),
         ("Phone", "555 0100"), ("Mixed", os.environ["MIXED"]), ("Long", os.environ["LONG"])]
snippets = [{"id": "%08d-1111-4111-8111-111111111111" % (i + 1), "title": t, "text": x}
            for i, (t, x) in enumerate(texts)]
data = base64.b64encode(json.dumps(snippets, ensure_ascii=False).encode()).decode()
json.dump({"snippets": {"$data": data}, "typingMode": "type", "typingSpeed": 120,
           "humanize": False}, open(sys.argv[1], "w"))
PY

out="$work/gtk.txt"
focus_receiver() {
    swaymsg '[title="Keyloom GTK receiver"] focus' >/dev/null
    for _ in $(seq 100); do [ -e "$out.focused" ] && return 0; sleep 0.05; done
    return 1
}
chord() { echo "chord $1" >"$KEYLOOM_SEAT"; }
# True when the focused window is one of ours, floating and centred on an output.
picker_focused_and_centred() {
    swaymsg -t get_tree | python3 -c "$(cat <<'PY'
import json, sys
tree = json.load(sys.stdin)
def walk(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from walk(child)
outputs = [n for n in tree["nodes"] if n.get("type") == "output" and n["name"] != "__i3"]
for node in walk(tree):
    if node.get("focused") and node.get("app_id") == "keyloom" and node.get("type") == "floating_con":
        r = node["rect"]
        for o in outputs:
            o_r = o["rect"]
            cx = o_r["x"] + o_r["width"] / 2
            cy = o_r["y"] + o_r["height"] / 2
            if abs(r["x"] + r["width"] / 2 - cx) <= 2 and abs(r["y"] + r["height"] / 2 - cy) <= 40:
                sys.exit(0)
sys.exit(1)
PY
)"
}
# Waits up to ~10 s for the receiver to hold exactly EXPECTED.
expect_text() {
    local expected=$1 name=$2
    for _ in $(seq 100); do
        [ "$(cat "$out")" = "$expected" ] && { pass "$name"; return; }
        sleep 0.1
    done
    fail "$name (got '$(cat "$out")', wanted '$expected')"
}

GDK_BACKEND=wayland python3 "$receiver" "$out" &
recv1=$!
pids+=($recv1)
for _ in $(seq 200); do [ -e "$out.focused" ] && break; sleep 0.05; done
[ -e "$out.focused" ] || { fail "GTK receiver has the keyboard"; finish; exit; }

QT_QPA_PLATFORM=wayland "$keyloom" >"$work/keyloom.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
# No tray here, so "Snippets" opens; the hot keys are bound once launching has finished.
for _ in $(seq 200); do
    swaymsg -t get_tree | grep -q '"app_id": "keyloom"' && break
    sleep 0.05
done
sleep 1
focus_receiver || fail "GTK receiver has the keyboard again"

chord ctrl+alt+1
expect_text "hello there" "Ctrl+Alt+1 through the sway binding types snippet 1"

# Another program's virtual keyboard (wtype) leaves its own keymap on the seat: it is not the
# user's layout, and typing goes on against the user's.
wtyped="typed by wtype. "
wtype "$wtyped"
expect_text "hello there$wtyped" "wtype types into the receiver"

: >"$work/expected"
"$keyloom" type 5
rc=$?
[ $rc -eq 0 ] && pass "keyloom type 5 exits 0" || fail "keyloom type 5 exits 0 (got $rc)"
expect_text "hello there$wtyped$mixed" "mixed scripts typed exactly at 120 chars/s (after wtype)"

wl-copy "copied before" 2>/dev/null
"$keyloom" paste 2
rc=$?
[ $rc -eq 0 ] && pass "keyloom paste 2 exits 0" || fail "keyloom paste 2 exits 0 (got $rc)"
expect_text "hello there$wtyped${mixed}12 Main Street" "paste mode delivers the snippet"
restored=
for _ in $(seq 50); do
    [ "$(wl-paste -n 2>/dev/null)" = "copied before" ] && { restored=1; break; }
    sleep 0.1
done
[ -n "$restored" ] && pass "the clipboard is put back after pasting" \
    || fail "the clipboard is put back after pasting (holds '$(wl-paste -n 2>/dev/null)')"

# A program reading the clipboard every 0.25 s (as some clipboard managers do). Wayland's
# clipboard protocols do not say who reads, so its reads count as the receiver's too; the user's
# clipboard still comes back within 3 s of the paste arriving.
wl-copy "copied before" 2>/dev/null
( while :; do wl-paste -n >/dev/null 2>&1; sleep 0.25; done ) &
poller=$!
before=$(cat "$out")
"$keyloom" paste 3 >"$work/paste.out" 2>&1 &
paster=$!
for _ in $(seq 200); do [ "$(cat "$out")" = "${before}kind regards" ] && break; sleep 0.02; done
arrived=$(date +%s%N)
for _ in $(seq 200); do
    [ "$(wl-paste -n 2>/dev/null)" = "copied before" ] && break
    sleep 0.05
done
took=$((($(date +%s%N) - arrived) / 1000000))
kill "$poller" 2>/dev/null; wait "$poller" 2>/dev/null
wait $paster
rc=$?
if [ $rc -eq 0 ] && [ "$(cat "$out")" = "${before}kind regards" ] && [ "$took" -le 3000 ]; then
    pass "clipboard polled meanwhile: exact, the user's clipboard back within 3 s (${took} ms)"
else
    fail "clipboard polled meanwhile: exact, the user's clipboard back within 3 s (rc $rc, ${took} ms, holds '$(wl-paste -n 2>/dev/null)')"
fi

before=$(cat "$out")
"$keyloom" type 6 &
typer=$!
sleep 1.5
"$keyloom" stop
wait $typer
rc=$?
[ $rc -eq 1 ] && pass "a stopped delivery's command exits 1" || fail "a stopped delivery's command exits 1 (got $rc)"
# A busy receiver may still be working through keys sent before the stop: wait until it has
# been quiet for a second (a delivery that went on would reach the end meanwhile).
at_stop=$(cat "$out")
for _ in $(seq 20); do
    sleep 1
    now=$(cat "$out")
    [ "$now" = "$at_stop" ] && break
    at_stop=$now
done
sleep 1.5
typed=$(( ${#at_stop} - ${#before} ))
if [ "$(cat "$out")" = "$at_stop" ] && [ $typed -gt 20 ] && [ $typed -lt ${#long} ]; then
    pass "Stop Typing ends the delivery ($typed of ${#long} typed)"
else
    fail "Stop Typing ends the delivery ($typed of ${#long} typed, then $(( $(cat "$out" | wc -m) - ${#before} )))"
fi

# The keyboard moves to another window mid-delivery: sway tells, and the delivery stops there.
# Sway has no grab, so a key already on its way when the focus moves can still land: at most one.
# KEYLOOM_E2E_REPEAT runs it that often (default 1) and counts the runs where one landed.
out2="$work/gtk2.txt"
GDK_BACKEND=wayland python3 "$receiver" "$out2" &
recv2=$!
pids+=($recv2)
for _ in $(seq 200); do [ -e "$out2.focused" ] && break; sleep 0.05; done
n=${KEYLOOM_E2E_REPEAT:-1}; clean=0; landed=0
for i in $(seq "$n"); do
    swaymsg "[pid=$recv1] focus" >/dev/null
    for _ in $(seq 100); do [ -e "$out.focused" ] && [ ! -e "$out2.focused" ] && break; sleep 0.05; done
    [ -e "$out.focused" ] && [ ! -e "$out2.focused" ] || fail "setup: the first GTK window has the keyboard ($i)"
    before=$(cat "$out" | wc -m); before2=$(cat "$out2" | wc -m)
    "$keyloom" type 6 >"$work/type.out" 2>&1 &
    typer=$!
    sleep 1.5
    swaymsg "[pid=$recv2] focus" >/dev/null
    wait $typer
    rc=$?
    sleep 1.5
    typed=$(( $(cat "$out" | wc -m) - before ))
    got2=$(( $(cat "$out2" | wc -m) - before2 ))
    [ "$got2" -gt 0 ] && landed=$((landed + 1))
    if [ $rc -eq 1 ] && [ "$got2" -le 1 ] && [ $typed -gt 20 ] && [ $typed -lt ${#long} ] \
        && grep -q 'the window changed' "$work/type.out"; then
        clean=$((clean + 1))
    else
        echo "run $i: rc $rc, $typed of ${#long} typed, the new window got $got2, said '$(cat "$work/type.out")'"
    fi
done
[ "$clean" -eq "$n" ] \
    && pass "focus moved mid-delivery: it stops, at most one key in the new window, exit 1 ($clean of $n; a key landed in $landed)" \
    || fail "focus moved mid-delivery: it stops, at most one key in the new window, exit 1 ($clean of $n; a key landed in $landed)"
kill "$recv2" 2>/dev/null
swaymsg "[pid=$recv1] focus" >/dev/null
for _ in $(seq 100); do [ -e "$out.focused" ] && break; sleep 0.05; done

: # The picker: opens with the keyboard, Return picks the first snippet, which goes to the
: # window that had the keyboard before.
before=$(cat "$out")
chord ctrl+alt+space
picker=
for _ in $(seq 100); do
    [ ! -e "$out.focused" ] && picker_focused_and_centred && { picker=1; break; }
    sleep 0.05
done
[ -n "$picker" ] && pass "Ctrl+Alt+Space opens the picker centred, with the keyboard" \
    || fail "Ctrl+Alt+Space opens the picker centred, with the keyboard"
sleep 0.3
chord Return
expect_text "${before}hello there" "a picked snippet goes to the window that had the keyboard"

# The window's own shortcuts still work after deliveries that needed extra symbols.
chord ctrl+a
chord BackSpace
expect_text "" "Ctrl+A, BackSpace in GTK after the deliveries"

"$keyloom" quit
wait "$app_pid" 2>/dev/null
before=$(cat "$out")
chord ctrl+alt+1
sleep 1.5
if [ "$(cat "$out")" = "$before" ] && ! pgrep -u "$(id -u)" -x keyloom >/dev/null; then
    pass "quitting takes the sway bindings away"
else
    fail "quitting takes the sway bindings away"
fi
finish
