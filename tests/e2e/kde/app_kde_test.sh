#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# The installed keyloom in a headless KWin (run inside kdesession.sh): it types through KWin's
# fake input what the active layout (German, then Russian) holds and pastes the rest in between,
# 0 characters wrong or lost for the mixed-script text at 120 chars/s into a Qt and a GTK
# window, with the user's clipboard put back (also when nothing had been copied); paste mode, the
# mixed-script text pasted into both; a kglobalaccel hot key delivers (also when held a while)
# and opens the picker.
# Usage: app_kde_test.sh QT_RECEIVER GTK_RECEIVER
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
qt_receiver=$1
gtk_receiver=$2
source "$here/../lib.sh"
keyloom=$KEYLOOM

mixed=$'Plain ASCII: {x} [y] ~@#$%^&*_+|<>?\nLatin-1: café naïve Ñandú ÆØÅ ß ÿ ¿¡ «»\nOther Latin: Łódź Œuvre ĞİŞ ő ű Ž Ș\nCyrillic: Съешь же ещё этих булок\tGreek: Ωμέγα ΣΊΣΥΦΟΣ\nCJK: 漢字かなカナ한국어\nEmoji: 👨‍👩‍👧‍👦 🇩🇪 👍🏽 ❤️\nCombining: é ä́ ñ end'

mkdir -p "$XDG_CONFIG_HOME/keyloom"
MIXED="$mixed" python3 - "$XDG_CONFIG_HOME/keyloom/Keyloom.json" <<'PY'
import base64, json, os, sys
texts = [("Greeting", "hello there"), ("Address", "12 Main Street"), ("Sign-off", "kind regards"),
         ("Phone", "555 0100"), ("Mixed", os.environ["MIXED"]), ("Off layout", "kanji 漢字 end")]
snippets = [{"id": "%08d-1111-4111-8111-111111111111" % (i + 1), "title": t, "text": x}
            for i, (t, x) in enumerate(texts)]
data = base64.b64encode(json.dumps(snippets, ensure_ascii=False).encode()).decode()
json.dump({"snippets": {"$data": data}, "typingMode": "type", "typingSpeed": 120,
           "humanize": False}, open(sys.argv[1], "w"))
PY

kwin_call() { dbus-send --session --print-reply --dest=org.kde.KWin "$@"; }
layout_call() { dbus-send --session --print-reply --dest=org.kde.keyboard /Layouts "org.kde.KeyboardLayouts.$1" "${@:2}"; }
chord() { echo "chord $1" >"$KEYLOOM_SEAT"; }

# Activates the window titled TITLE through a KWin script (KWin 5's clientList()/activeClient are
# KWin 6's windowList()/activeWindow) and waits for its receiver to report the keyboard focus
# (OUT.focused).
focus_window() {
    local title=$1 out=$2 script="$work/focus.js" name="keyloom-focus-$RANDOM"
    cat >"$script" <<JS
var plasma6 = typeof workspace.windowList === "function";
var clients = plasma6 ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < clients.length; ++i) {
    if (clients[i].caption == "$title") {
        if (plasma6)
            workspace.activeWindow = clients[i];
        else
            workspace.activeClient = clients[i];
    }
}
JS
    for _ in $(seq 5); do
        local id
        id=$(kwin_call /Scripting org.kde.kwin.Scripting.loadScript string:"$script" string:"$name" |
            awk '/int32/ {print $2}')
        # KWin 6 serves a loaded script at /Scripting/Script<id>, KWin 5 at /<id>.
        kwin_call "/Scripting/Script$id" org.kde.kwin.Script.run >/dev/null 2>&1 ||
            kwin_call "/$id" org.kde.kwin.Script.run >/dev/null 2>&1
        for _ in $(seq 40); do
            [ -e "$out.focused" ] && { kwin_call /Scripting org.kde.kwin.Scripting.unloadScript string:"$name" >/dev/null; return 0; }
            sleep 0.05
        done
        kwin_call /Scripting org.kde.kwin.Scripting.unloadScript string:"$name" >/dev/null
    done
    return 1
}

# Characters wrong or lost between EXPECTED and the text in FILE (edit distance over code points),
# and where the two first part.
mistakes() {
    EXPECTED="$1" python3 - "$2" <<'PY'
import os, sys
want = os.environ["EXPECTED"]
got = open(sys.argv[1], encoding="utf-8").read()
prev = list(range(len(got) + 1))
for i, a in enumerate(want, 1):
    cur = [i]
    for j, b in enumerate(got, 1):
        cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a != b)))
    prev = cur
at = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
print("%d; from character %d wanted %r, got %r" % (prev[-1], at, want[at:at + 30], got[at:at + 30]))
PY
}

# Waits up to ~30 s for FILE to hold EXPECTED exactly; reports the characters wrong or lost.
expect_text() {
    local file=$1 expected=$2 name=$3
    for _ in $(seq 300); do
        [ "$(cat "$file")" = "$expected" ] && { pass "$name (0 characters wrong or lost)"; return 0; }
        sleep 0.1
    done
    fail "$name ($(mistakes "$expected" "$file"); ${#expected} characters wanted)"
    return 1
}

clipboard_is() {
    for _ in $(seq 50); do
        [ "$(wl-paste -n 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# Setup: the layouts are German and Russian, German active.
layouts=$(layout_call getLayoutsList | grep -oE 'string "(de|ru)"' | tr -d '\n')
[ "$layouts" = 'string "de"string "ru"' ] && [ "$(layout_call getLayout | awk '/uint32/ {print $2}')" = 0 ] \
    && pass "layouts German and Russian, German active" \
    || { fail "layouts German and Russian, German active (got $layouts)"; finish; exit; }

qt_out="$work/qt.txt"
gtk_out="$work/gtk.txt"
QT_QPA_PLATFORM=wayland "$qt_receiver" "$qt_out" >"$work/qt.log" 2>&1 &
pids+=($!)
GDK_BACKEND=wayland python3 "$gtk_receiver" "$gtk_out" >"$work/gtk.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -e "$qt_out" ] && [ -e "$gtk_out" ] && break; sleep 0.05; done

QT_QPA_PLATFORM=wayland "$keyloom" >"$work/keyloom.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
for _ in $(seq 200); do "$keyloom" list >/dev/null 2>&1 && break; sleep 0.1; done
# The hot keys are registered once launching has finished.
registered=
for _ in $(seq 150); do
    dbus-send --session --print-reply --dest=org.kde.kglobalaccel /kglobalaccel \
        org.kde.KGlobalAccel.allComponents 2>/dev/null | grep -q '/component/keyloom' && { registered=1; break; }
    sleep 0.1
done
[ -n "$registered" ] && pass "keyloom's shortcuts are registered with kglobalaccel" \
    || fail "keyloom's shortcuts are registered with kglobalaccel"
sleep 0.5

# The hot key: Ctrl+Alt+1 through kglobalaccel types snippet 1.
focus_window "Keyloom GTK receiver" "$gtk_out" && pass "GTK receiver focused" || fail "GTK receiver focused"
chord ctrl+alt+1
expect_text "$gtk_out" "hello there" "Ctrl+Alt+1 through kglobalaccel types snippet 1 into GTK"
# Fake input shares the seat's keyboard: typing waits until the hot key's keys are up.
echo "hold 700 ctrl+alt+1" >"$KEYLOOM_SEAT"
expect_text "$gtk_out" "hello therehello there" "a hot key held for 0.7 s: typing waits for its release"

# Nothing has been copied since the session began: KWin announces no selection at all, and the
# off-layout characters are still pasted, the clipboard left empty again.
before=$(cat "$gtk_out")
"$keyloom" type 6
rc=$?
[ $rc -eq 0 ] && pass "keyloom type 6 exits 0 with nothing copied" || fail "keyloom type 6 exits 0 with nothing copied (got $rc)"
expect_text "$gtk_out" "${before}kanji 漢字 end" "off-layout characters pasted with nothing copied before"
# (wl-paste waits for ever for a selection KWin does not announce.)
held=$(timeout 5 wl-paste -n 2>/dev/null)
[ -z "$held" ] && pass "the clipboard is empty again after the delivery" \
    || fail "the clipboard is empty again after the delivery (holds '$held')"

# The mixed-script text at 120 chars/s into each receiver, the clipboard put back.
for receiver in GTK Qt; do
    out=$gtk_out
    [ $receiver = Qt ] && out=$qt_out
    focus_window "Keyloom $receiver receiver" "$out" || fail "$receiver receiver focused"
    before=$(cat "$out")
    wl-copy "copied before $receiver"
    clipboard_is "copied before $receiver" || fail "the user's clipboard is set before typing"
    "$keyloom" type 5
    rc=$?
    [ $rc -eq 0 ] && pass "keyloom type 5 exits 0 ($receiver)" || fail "keyloom type 5 exits 0 ($receiver, got $rc)"
    expect_text "$out" "$before$mixed" "mixed scripts into $receiver at 120 chars/s, German layout"
    clipboard_is "copied before $receiver" && pass "the clipboard is put back after typing into $receiver" \
        || fail "the clipboard is put back after typing into $receiver (holds '$(wl-paste -n 2>/dev/null)')"
done

# With the Russian layout active, the Cyrillic is typed and the Latin pasted.
layout_call setLayout uint32:1 >/dev/null
sleep 0.5
[ "$(layout_call getLayout | awk '/uint32/ {print $2}')" = 1 ] && pass "Russian layout active" \
    || fail "Russian layout active"
focus_window "Keyloom Qt receiver" "$qt_out" || fail "Qt receiver focused"
before=$(cat "$qt_out")
wl-copy "copied before ru"
"$keyloom" type 5
expect_text "$qt_out" "$before$mixed" "mixed scripts into Qt at 120 chars/s, Russian layout"
clipboard_is "copied before ru" && pass "the clipboard is put back (Russian layout)" \
    || fail "the clipboard is put back (Russian layout)"
layout_call setLayout uint32:0 >/dev/null
sleep 0.5

# Paste mode through the clipboard-manager protocol, Ctrl+V through fake input.
focus_window "Keyloom GTK receiver" "$gtk_out" || fail "GTK receiver focused"
before=$(cat "$gtk_out")
wl-copy "copied before paste"
"$keyloom" paste 2
rc=$?
[ $rc -eq 0 ] && pass "keyloom paste 2 exits 0" || fail "keyloom paste 2 exits 0 (got $rc)"
expect_text "$gtk_out" "${before}12 Main Street" "paste mode delivers the snippet"
clipboard_is "copied before paste" && pass "the clipboard is put back after pasting" \
    || fail "the clipboard is put back after pasting (holds '$(wl-paste -n 2>/dev/null)')"

# The mixed-script text pasted whole into each receiver, the clipboard put back.
for receiver in GTK Qt; do
    out=$gtk_out
    [ $receiver = Qt ] && out=$qt_out
    focus_window "Keyloom $receiver receiver" "$out" || fail "$receiver receiver focused"
    before=$(cat "$out")
    wl-copy "copied before pasting into $receiver"
    clipboard_is "copied before pasting into $receiver" || fail "the user's clipboard is set before pasting"
    "$keyloom" paste 5
    rc=$?
    [ $rc -eq 0 ] && pass "keyloom paste 5 exits 0 ($receiver)" || fail "keyloom paste 5 exits 0 ($receiver, got $rc)"
    expect_text "$out" "$before$mixed" "mixed scripts pasted into $receiver"
    clipboard_is "copied before pasting into $receiver" && pass "the clipboard is put back after pasting into $receiver" \
        || fail "the clipboard is put back after pasting into $receiver (holds '$(wl-paste -n 2>/dev/null)')"
done

# The picker: Ctrl+Alt+Space (kglobalaccel) opens it with the keyboard; Return picks the first
# snippet, which goes to the window that had the keyboard before.
focus_window "Keyloom GTK receiver" "$gtk_out" || fail "GTK receiver focused"
before=$(cat "$gtk_out")
chord ctrl+alt+space
picker=
for _ in $(seq 100); do [ ! -e "$gtk_out.focused" ] && { picker=1; break; }; sleep 0.05; done
[ -n "$picker" ] && pass "Ctrl+Alt+Space opens the picker with the keyboard" \
    || fail "Ctrl+Alt+Space opens the picker with the keyboard"
sleep 0.3
chord return
expect_text "$gtk_out" "${before}hello there" "a picked snippet goes to the window that had the keyboard"

"$keyloom" quit
wait "$app_pid" 2>/dev/null
finish
