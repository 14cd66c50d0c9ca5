#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# keyloom in a headless GNOME session (run inside muttersession.sh --portals): the path a GNOME
# user meets, through the real xdg-desktop-portal and xdg-desktop-portal-gnome. The consent
# dialog is answered from the keyboard (refused once: the notice shows and the next delivery asks
# again); ASCII with tabs and line breaks typed exactly into GTK and Qt windows; a stop, a quit
# and a failure mid-delivery leave no key pressed. Where the portal offers its Clipboard
# interface (GNOME 47+): the mixed-script text typed and pasted, paste mode, the user's clipboard
# (text and an image) put back, and a second start that reuses the grant without a dialog.
# Without it (GNOME 43): the on-layout text exact and the first off-layout character named.
# Prints figures on lines starting "GNOME e2e:". KEYLOOM_E2E_RUNS sets the repetitions (3);
# KEYLOOM_E2E_HELD_RUNS those with Ctrl+Alt held and KEYLOOM_E2E_MIXED_RUNS the mixed-script
# deliveries into each window (as many; each of those pastes some 30 runs, about 30 s).
# Usage: app_gnome_test.sh QT_RECEIVER GTK_RECEIVER HANDS
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
qt_receiver=$1
gtk_receiver=$2
hands_script=$3
source "$here/../lib.sh"
source "$here/hands_lib.sh"
keyloom=$KEYLOOM
runs=${KEYLOOM_E2E_RUNS:-3}
held_runs=${KEYLOOM_E2E_HELD_RUNS:-$runs}
mixed_runs=${KEYLOOM_E2E_MIXED_RUNS:-$runs}
load=$([ "${KEYLOOM_CPU_LOAD:-}" = 1 ] && echo "every core busy" || echo idle)

# 346 characters a US layout types, with tabs and line breaks.
ascii=$'Dear Sir or Madam,\tplease find the form below.\nName:\tJohn Q. Public-Smith (ID #42)\nEmail:\tjohn.q+test@example.com; backup: j_public@example.org\nPassword:\tC0rrect~Horse^Battery&Staple!|{[<>]}\nAddress:\t1234 "Main" St., Apt. `7`, Springfield = $5,000 * 2 / 3 % ok?\nThe quick brown fox jumps over the lazy dog 0123456789 times.\nTHE END'
mixed=$'Plain ASCII: {x} [y] ~@#$%^&*_+|<>?\nLatin-1: café naïve Ñandú ÆØÅ ß ÿ ¿¡ «»\nOther Latin: Łódź Œuvre ĞİŞ ő ű Ž Ș\nCyrillic: Съешь же ещё этих булок\tGreek: Ωμέγα ΣΊΣΥΦΟΣ\nCJK: 漢字かなカナ한국어\nEmoji: 👨‍👩‍👧‍👦 🇩🇪 👍🏽 ❤️\nCombining: é ä́ ñ end'
long=$(for i in $(seq 40); do printf 'Line %d Of A Long Snippet With Shifted Letters\n' "$i"; done)

mkdir -p "$XDG_CONFIG_HOME/keyloom"
ASCII="$ascii" MIXED="$mixed" LONG="$long" python3 - "$XDG_CONFIG_HOME/keyloom/Keyloom.json" <<'PY'
import base64, json, os, sys
texts = [("Form", os.environ["ASCII"]), ("Greeting", "hello there"), ("Mixed", os.environ["MIXED"]),
         ("Long", os.environ["LONG"])]
snippets = [{"id": "%08d-1111-4111-8111-111111111111" % (i + 1), "title": t, "text": x}
            for i, (t, x) in enumerate(texts)]
data = base64.b64encode(json.dumps(snippets, ensure_ascii=False).encode()).decode()
json.dump({"snippets": {"$data": data}, "typingMode": "type", "typingSpeed": 120,
           "humanize": False}, open(sys.argv[1], "w"))
PY

# The desktop file, as a package installs it (its Exec must be a program there is): the portal
# names Keyloom by it in its dialogs.
mkdir -p "$XDG_DATA_HOME/applications"
sed "s|^Exec=.*|Exec=$keyloom|" "$here/../../../data/keyloom.desktop" \
    >"$XDG_DATA_HOME/applications/keyloom.desktop"

portal_version() {
    dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop \
        /org/freedesktop/portal/desktop org.freedesktop.DBus.Properties.Get \
        "string:org.freedesktop.portal.$1" string:version 2>/dev/null | awk '/uint32/ {print $3}'
}
remote_version=$(portal_version RemoteDesktop)
clipboard_version=$(portal_version Clipboard)
echo "GNOME e2e: mutter $(mutter --version 2>/dev/null | head -n1 | awk '{print $2}'), RemoteDesktop portal version ${remote_version:-none}, Clipboard portal version ${clipboard_version:-none}"

# The user's hands: keys and the clipboard through a session of mutter's own.
start_hands "$hands_script"

focused() { [ -e "$1.focused" ]; }
wait_focus() { for _ in $(seq ${2:-100}); do focused "$1" && return 0; sleep 0.05; done; return 1; }
wait_unfocus() { for _ in $(seq ${2:-100}); do focused "$1" || return 0; sleep 0.05; done; return 1; }

# Characters wrong or lost between EXPECTED and the text in FILE (edit distance over code
# points), and where the two first part.
mistakes() {
    EXPECTED="$1" python3 - "$2" <<'PY'
import os, sys
want = os.environ["EXPECTED"]
got = open(sys.argv[1], encoding="utf-8").read()
at = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
# The distance of what follows the common beginning and precedes the common end (the receiver's
# earlier text is not compared again).
end = 0
while end < min(len(want), len(got)) - at and want[-1 - end] == got[-1 - end]:
    end += 1
w, g = want[at:len(want) - end], got[at:len(got) - end]
prev = list(range(len(g) + 1))
for i, a in enumerate(w, 1):
    cur = [i]
    for j, b in enumerate(g, 1):
        cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a != b)))
    prev = cur
print("%d; from character %d wanted %r, got %r" % (prev[-1], at, want[at:at + 30], got[at:at + 30]))
PY
}
# Waits up to ~20 s (or TENTHS tenths of a second) for FILE to hold EXPECTED; sets $wrong to the
# characters wrong or lost.
settle() {
    local file=$1 expected=$2
    wrong=0
    for _ in $(seq "${3:-200}"); do [ "$(cat "$file")" = "$expected" ] && return 0; sleep 0.1; done
    sleep 0.5
    [ "$(cat "$file")" = "$expected" ] && return 0
    local m
    m=$(mistakes "$expected" "$file")
    wrong=${m%%;*}
    echo "  ($m)"
    return 1
}

# The consent dialog is a new window: it takes the keyboard from OUT's receiver, and gives it
# back once answered. GTK sets the dialog's first focus a moment after it appears (seconds with
# every core busy): the keys wait for that.
answer_dialog() {
    local out=$1 answer=$2
    wait_unfocus "$out" 300 || return 1
    sleep 2
    if [ "$answer" = refuse ]; then
        hands keys Escape
    elif [ "$remote_version" -ge 2 ] 2>/dev/null; then
        # GNOME 48: "Remember This Selection" and "Allow Clipboard Access" are on, "Allow Remote
        # Interaction" is off (Share stays greyed out until it is on): its mnemonic turns it on.
        hands keys alt+i alt+s
    else
        hands keys Tab space alt+s
    fi
    wait_focus "$out" 200
}

start_receiver() {
    local kind=$1 out=$2
    rm -f "$out" "$out.focused"
    if [ "$kind" = GTK ]; then
        GDK_BACKEND=wayland python3 "$gtk_receiver" "$out" >"$work/gtk.log" 2>&1 &
    else
        QT_QPA_PLATFORM=wayland "$qt_receiver" "$out" >"$work/qt.log" 2>&1 &
    fi
    receiver_pid=$!
    pids+=($receiver_pid)
    wait_focus "$out" 300
}

start_keyloom() {
    # No window at launch (as when a command starts it): the receiver keeps the keyboard.
    KEYLOOM_STARTED_FOR_COMMAND=1 QT_QPA_PLATFORM=wayland "$keyloom" >>"$work/keyloom.log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    for _ in $(seq 200); do "$keyloom" list >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

# Nothing stays pressed: a key the user types now arrives as itself.
nothing_held() {
    local out=$1 name=$2 before
    before=$(cat "$out")
    hands keys x
    settle "$out" "${before}x" && pass "$name: nothing left pressed" \
        || fail "$name: nothing left pressed (the user's x arrived as '$(cat "$out" | tail -c 5)')"
}

gtk_out="$work/gtk.txt"
qt_out="$work/qt.txt"
start_receiver GTK "$gtk_out" && pass "GTK receiver has the keyboard" || { fail "GTK receiver has the keyboard"; finish; exit; }

# A test launch never asks for consent: no dialog takes the keyboard.
KEYLOOM_STARTED_FOR_COMMAND=1 QT_QPA_PLATFORM=wayland "$keyloom" -uiTesting >"$work/ui-testing.log" 2>&1 &
test_pid=$!
pids+=($test_pid)
wait_unfocus "$gtk_out" 200 && fail "a test launch (-uiTesting) asks for no consent" \
    || pass "a test launch (-uiTesting) asks for no consent"
kill "$test_pid" 2>/dev/null
wait "$test_pid" 2>/dev/null

# Launch: the hot keys first, then the consent, asked once. Refused: the notice says so.
start_keyloom && pass "keyloom runs" || fail "keyloom runs"
# Refused: the dialog goes, and the notice (a window of its own) takes the keyboard until it is
# closed.
wait_unfocus "$gtk_out" 300 && sleep 2 && hands keys Escape \
    && pass "the consent dialog shows at launch and is refused from the keyboard" \
    || fail "the consent dialog shows at launch and is refused from the keyboard"
notice=
sleep 2
if ! focused "$gtk_out"; then
    hands keys Escape
    wait_focus "$gtk_out" 200 && notice=1
fi
[ -n "$notice" ] && pass "the refusal notice shows" || fail "the refusal notice shows"
"$keyloom" type 2 2>"$work/type.err"
rc=$?
[ $rc -eq 3 ] && pass "a delivery after the refusal fails (exit 3) and asks again" \
    || fail "a delivery after the refusal fails (exit 3) and asks again (got $rc)"
answer_dialog "$gtk_out" grant && pass "the consent dialog shows again and is granted from the keyboard" \
    || fail "the consent dialog shows again and is granted from the keyboard"
sleep 1
before=$(cat "$gtk_out")
"$keyloom" type 2
rc=$?
settle "$gtk_out" "${before}hello there" && [ $rc -eq 0 ] && pass "typing works once granted" \
    || fail "typing works once granted (exit $rc)"

# ASCII with tabs and line breaks, RUNS times into GTK and Qt.
type_runs() {
    local kind=$1 out=$2 total=0 lost=0 failures=0 began=$SECONDS
    for run in $(seq "$runs"); do
        before=$(cat "$out")
        "$keyloom" type 1 2>>"$work/type.err"
        rc=$?
        [ $rc -eq 0 ] || failures=$((failures + 1))
        settle "$out" "${before}${ascii}" || lost=$((lost + wrong))
        total=$((total + ${#ascii}))
    done
    echo "GNOME e2e: ASCII with tabs and line breaks into $kind ($load): $runs deliveries of ${#ascii} characters, $lost wrong or lost, $failures not finished ($(((SECONDS - began) / runs)) s each with the check)"
    [ $lost -eq 0 ] && [ $failures -eq 0 ] && pass "$runs deliveries of ${#ascii} ASCII characters into $kind exact" \
        || fail "$runs deliveries of ${#ascii} ASCII characters into $kind exact ($lost wrong or lost)"
}
type_runs GTK "$gtk_out"

# The command's own keys still down for 0.5 s after `keyloom type`: GNOME tells a background
# program nothing about held keys, so a delivery started by a custom shortcut cannot wait for
# them. Measured, not asserted; what must hold is that nothing stays pressed.
lost=0 failures=0
for run in $(seq "$held_runs"); do
    before=$(cat "$gtk_out")
    "$keyloom" type 2 &
    command_pid=$!
    hands hold 500 ctrl+alt
    wait $command_pid || failures=$((failures + 1))
    # The delivery has ended: what is missing now stays missing (and stays; the next run
    # compares from here).
    settle "$gtk_out" "${before}hello there" 30 || lost=$((lost + wrong))
done
echo "GNOME e2e: Ctrl+Alt held 0.5 s after \`keyloom type\` ($load): $held_runs deliveries of 11 characters, $lost wrong or lost, $failures not finished"
nothing_held "$gtk_out" "Ctrl+Alt held after the command"

# A stop and a quit in the middle of a delivery leave nothing pressed.
before=$(cat "$gtk_out")
"$keyloom" type 4 &
command_pid=$!
sleep 1
"$keyloom" stop
wait $command_pid
rc=$?
[ $rc -eq 1 ] && pass "a stopped delivery exits 1, never 0" || fail "a stopped delivery exits 1, never 0 (got $rc)"
sleep 0.5
nothing_held "$gtk_out" "a stop mid-delivery"

if [ -n "$clipboard_version" ]; then
    # The user's clipboard: text and an image.
    python3 - "$work/user.json" <<'PY'
import base64, json, struct, sys, zlib
def png():
    raw = b"".join(b"\0" + bytes([x * 8, y * 8, 128]) * 32 for y in range(32) for x in range(1))
    def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
json.dump({"text/plain;charset=utf-8": base64.b64encode("the user's own text ✓".encode()).decode(),
           "image/png": base64.b64encode(png()).decode()}, open(sys.argv[1], "w"))
PY
    hands copy "$work/user.json" || fail "the user's clipboard is set"
    for kind in GTK Qt; do
        out=$gtk_out
        if [ $kind = Qt ]; then
            kill "$receiver_pid" 2>/dev/null
            start_receiver Qt "$qt_out" || fail "Qt receiver has the keyboard"
            out=$qt_out
        fi
        lost=0 failures=0 began=$SECONDS
        for run in $(seq "$mixed_runs"); do
            before=$(cat "$out")
            "$keyloom" type 3 2>>"$work/type.err" || failures=$((failures + 1))
            settle "$out" "${before}${mixed}" || lost=$((lost + wrong))
        done
        echo "GNOME e2e: mixed scripts typed and pasted into $kind at 120 chars/s ($load): $mixed_runs deliveries of ${#mixed} characters, $lost wrong or lost, $failures not finished ($(((SECONDS - began) / mixed_runs)) s each with the check)"
        [ $lost -eq 0 ] && [ $failures -eq 0 ] && pass "mixed scripts into $kind exact" \
            || fail "mixed scripts into $kind exact ($lost wrong or lost, $failures not finished)"
        before=$(cat "$out")
        "$keyloom" paste 3
        rc=$?
        settle "$out" "${before}${mixed}" && [ $rc -eq 0 ] && pass "paste mode into $kind" \
            || fail "paste mode into $kind (exit $rc)"
    done
    hands paste "$work/after.json"
    python3 - "$work/user.json" "$work/after.json" <<'PY' && pass "the user's clipboard (text and image) is put back" || fail "the user's clipboard (text and image) is put back"
import json, sys
want, got = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
missing = [m for m in want if got.get(m) != want[m]]
print("GNOME e2e: the user's clipboard after the mixed deliveries and pastes:",
      "every format back" if not missing else "changed: %s (holds %s)" % (missing, sorted(got)))
sys.exit(1 if missing else 0)
PY
    type_runs Qt "$qt_out"
else
    # GNOME 43: the text up to the first character off the layout arrives exactly, and the
    # delivery fails naming that character.
    before=$(cat "$gtk_out")
    "$keyloom" type 3 2>"$work/type.err"
    rc=$?
    typed=${mixed%%é*}
    settle "$gtk_out" "${before}${typed}" && [ $rc -eq 3 ] && grep -q 'é' "$work/type.err" \
        && pass "mixed scripts: the on-layout text exact, then the failure names “é”" \
        || fail "mixed scripts: the on-layout text exact, then the failure names “é” (exit $rc: $(cat "$work/type.err"))"
    echo "GNOME e2e: mixed scripts into GTK without the Clipboard portal ($load): $(( ${#typed} )) characters before the first off-layout one arrived; keyloom said: $(tr '\n' ' ' <"$work/type.err")"
    "$keyloom" paste 2 2>"$work/type.err"
    rc=$?
    [ $rc -eq 3 ] && pass "paste mode is refused with the reason" || fail "paste mode is refused with the reason (exit $rc)"
    kill "$receiver_pid" 2>/dev/null
    start_receiver Qt "$qt_out" || fail "Qt receiver has the keyboard"
    type_runs Qt "$qt_out"
fi

# Quitting in the middle of a delivery releases what is pressed.
out=$qt_out
"$keyloom" type 4 >/dev/null 2>&1 &
command_pid=$!
sleep 1
"$keyloom" quit
wait "$app_pid" 2>/dev/null
wait $command_pid 2>/dev/null
sleep 0.5
nothing_held "$out" "quitting mid-delivery"

# A second start: with a restore token the grant is kept and no dialog comes up.
token=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get("remoteDesktopRestoreToken",""))' \
    "$XDG_CONFIG_HOME/keyloom/Keyloom.json" 2>/dev/null)
start_keyloom || fail "keyloom runs again"
if [ -n "$token" ]; then
    wait_unfocus "$out" 60 && fail "the second start reuses the grant without a dialog" \
        || pass "the second start reuses the grant without a dialog"
    sleep 1
    before=$(cat "$out")
    "$keyloom" type 2
    settle "$out" "${before}hello there" && pass "the second start types at once" || fail "the second start types at once"
    echo "GNOME e2e: restore token kept; second start without a dialog"
else
    echo "GNOME e2e: the portal gave no restore token (RemoteDesktop version ${remote_version:-none}): every start asks again"
    answer_dialog "$out" grant && pass "without a restore token the second start asks again" \
        || fail "without a restore token the second start asks again"
fi
"$keyloom" quit
wait "$app_pid" 2>/dev/null
finish
